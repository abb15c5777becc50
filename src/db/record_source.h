#pragma once

#include <QVariant>

namespace korva::db {

// What a screen's record source tells about its current record, for the "unsaved changes"
// checks of the screens.
class RecordSource {
public:
    enum class State { Closed, Browse, Edit, Insert };

    struct FieldState {
        bool isLargeObject = false;
        bool largeObjectModified = false;
        QVariant oldValue;
        QVariant newValue;
    };

    virtual ~RecordSource() = default;
    virtual State state() const = 0;
    virtual bool isEmpty() const = 0;
    virtual int fieldCount() const = 0;
    virtual FieldState fieldState(int index) const = 0;
};

} // namespace korva::db
