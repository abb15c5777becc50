#pragma once

#include <QChar>
#include <QDateTime>
#include <QString>

namespace korva::platform {

// The process-wide text formats: the short date format and the number separators. Every
// conversion of dates and numbers to and from text goes through here.
class Formats {
public:
    static QString shortDateFormat();                 // Qt pattern, "dd/MM/yyyy"
    static void setShortDateFormat(const QString& qtPattern);
    static QChar decimalSeparator();
    static QChar thousandSeparator();
    static void setSeparators(QChar decimal, QChar thousand);

    static QString dateText(const QDate& date);
    // The short date, followed by " hh:mm:ss" when the value has a time part.
    static QString dateTimeText(const QDateTime& value);
    static QDate parseDate(const QString& text);      // invalid QDate when the text is not a date
    // The number with the process decimal separator and no thousands separators.
    static QString numberText(double value);
    // The number with `decimals` places and the process separators, grouped in thousands
    // ("##,###,##0.00").
    static QString groupedNumberText(double value, int decimals);
};

} // namespace korva::platform
