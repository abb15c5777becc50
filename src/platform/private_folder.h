#pragma once

#include <QString>

namespace korva::platform {

// The user's own folder under the system's temporary folder ("korva-UID"), with its final
// separator: created with mode 0700, and used only when it is a real folder of this user that no
// one else can write to. A link or a folder someone else planted at that name is never followed:
// the module then works in a fresh private folder (mkdtemp) and says so in the log.
QString privateTemporaryFolder();

} // namespace korva::platform
