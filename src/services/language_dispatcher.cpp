/*
 * Switches the interface language by swapping the single Qt translator it owns, then announces the
 * choice by signal, even when the same language is set again.
 */
#include "services/language_dispatcher.h"

#include <QCoreApplication>

namespace korva::services {

LanguageDispatcher::LanguageDispatcher(QObject* parent) : QObject(parent) {}

LanguageDispatcher::~LanguageDispatcher()
{
    if (m_translator)
        QCoreApplication::removeTranslator(m_translator.get());
}

QString LanguageDispatcher::languageName(int language)
{
    switch (language) {
    case 2: return QStringLiteral("Spanish");
    case 3: return QStringLiteral("English");
    default: return QStringLiteral("Portuguese");
    }
}

void LanguageDispatcher::setActiveLanguage(int language)
{
    if (language < 1 || language > kLanguageCount)
        language = 1;
    // The old translator goes first, so language 1, which has no file, shows the source texts.
    if (m_translator) {
        QCoreApplication::removeTranslator(m_translator.get());
        m_translator.reset();
    }
    static const char* const files[] = {nullptr, "korva_desossa_es", "korva_desossa_en"};
    if (const char* file = files[language - 1]) {
        auto translator = std::make_unique<QTranslator>();
        // Language 2 takes files[1]. If loading fails, nothing is installed and the source texts
        // show, while the number is still stored and signalled.
        if (translator->load(QString::fromLatin1(file), QStringLiteral(":/i18n"))) {
            QCoreApplication::installTranslator(translator.get());
            m_translator = std::move(translator);
        }
    }
    m_active = language;
    Q_EMIT languageChanged(language);
}

} // namespace korva::services
