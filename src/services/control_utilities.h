#pragma once

class QWidget;

namespace korva::db {
class RecordSource;
}

namespace korva::services {

// True when the record source's current record carries unsaved changes.
bool RegistroAlterado(const db::RecordSource* source);

// Enables or disables the input controls inside a container (recursively); single-line edits
// turn read-only instead and stay enabled; labels, frames and other kinds are left alone.
void HabilitaControles(QWidget* container, bool enable);

} // namespace korva::services
