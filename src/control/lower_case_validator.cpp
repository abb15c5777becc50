/*
 * Lower-cases an edit's text in place and never rejects any input.
 */
#include "control/lower_case_validator.h"

namespace korva::control {

QValidator::State LowerCaseValidator::validate(QString& input, int&) const
{
    input = input.toLower();
    return Acceptable;
}

} // namespace korva::control
