#pragma once

#include <QValidator>

namespace korva::control {

// Turns letters to lower case as they are typed or pasted (password edits of the login dialogs).
class LowerCaseValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int& position) const override;
};


} // namespace korva::control
