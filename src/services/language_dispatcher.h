#pragma once

#include <QObject>
#include <QTranslator>
#include <memory>

namespace korva::services {

// The interface-language dispatcher: languages 1 "Portuguese" (the source texts), 2 "Spanish",
// 3 "English". Activating a language installs its Qt translation, so every screen that carries
// translated captions receives a LanguageChange event and shows the new texts.
class LanguageDispatcher : public QObject {
    Q_OBJECT
public:
    static constexpr int kLanguageCount = 3;

    explicit LanguageDispatcher(QObject* parent = nullptr);
    ~LanguageDispatcher() override;

    int activeLanguage() const { return m_active; }
    // Out-of-range numbers select language 1.
    void setActiveLanguage(int language);
    static QString languageName(int language);

Q_SIGNALS:
    void languageChanged(int language);

private:
    int m_active = 1;
    std::unique_ptr<QTranslator> m_translator;
};

} // namespace korva::services
