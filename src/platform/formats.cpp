/*
 * Converts dates and numbers to and from text with one date pattern and one pair of separators for
 * the whole process. These sit in a static State behind a mutex, and each getter locks, copies and
 * releases. The mutex is not recursive, so the conversions go through the getters and must not
 * hold the lock themselves.
 */
#include "platform/formats.h"

#include <QLocale>
#include <QMutex>

namespace korva::platform {
namespace {

struct State {
    QMutex mutex;
    QString shortDate = QStringLiteral("dd/MM/yyyy");
    QChar decimal = QLocale::system().decimalPoint().at(0);
    // A locale without a group separator falls back to a comma.
    QChar thousand = QLocale::system().groupSeparator().isEmpty() ? QChar(u',')
                                                                  : QLocale::system().groupSeparator().at(0);
};

State& state()
{
    static State s;
    return s;
}

} // namespace

QString Formats::shortDateFormat()
{
    QMutexLocker lock(&state().mutex);
    return state().shortDate;
}

void Formats::setShortDateFormat(const QString& qtPattern)
{
    QMutexLocker lock(&state().mutex);
    state().shortDate = qtPattern;
}

QChar Formats::decimalSeparator()
{
    QMutexLocker lock(&state().mutex);
    return state().decimal;
}

QChar Formats::thousandSeparator()
{
    QMutexLocker lock(&state().mutex);
    return state().thousand;
}

void Formats::setSeparators(QChar decimal, QChar thousand)
{
    QMutexLocker lock(&state().mutex);
    state().decimal = decimal;
    state().thousand = thousand;
}

QString Formats::dateText(const QDate& date) { return date.toString(shortDateFormat()); }

QString Formats::dateTimeText(const QDateTime& value)
{
    const QString date = dateText(value.date());
    // Midnight counts as having no time part: 00:00:00 gives the date alone, 00:00:01 adds "
    // 00:00:01".
    if (value.time() == QTime(0, 0))
        return date;
    return date + u' ' + value.time().toString(QStringLiteral("hh:mm:ss"));
}

QDate Formats::parseDate(const QString& text) { return QDate::fromString(text.trimmed(), shortDateFormat()); }

QString Formats::numberText(double value)
{
    QString text = QString::number(value, 'g', 15);
    return text.replace(u'.', decimalSeparator());
}

QString Formats::groupedNumberText(double value, int decimals)
{
    const QString text = QString::number(value, 'f', decimals);
    const bool negative = text.startsWith(u'-');
    const QString digits = negative ? text.mid(1) : text;
    const qsizetype point = digits.indexOf(u'.');
    QString grouped = point < 0 ? digits : digits.left(point);
    // Inserts from the right so that earlier positions stay valid. With "." for thousands and ","
    // for decimals, 1234567.891 at two places goes through "1234.567" and "1.234.567" to
    // "1.234.567,89". The sign is taken off beforehand, or -123 would become "-.123".
    for (qsizetype at = grouped.size() - 3; at > 0; at -= 3)
        grouped.insert(at, thousandSeparator());
    if (negative)
        grouped.prepend(u'-');
    // With zero decimals there is no point in the text, and no separator is added.
    if (point >= 0)
        grouped += decimalSeparator() + digits.mid(point + 1);
    return grouped;
}

} // namespace korva::platform
