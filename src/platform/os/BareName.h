#pragma once

// Names that arrive from outside (peers, packages, mail, cloud services) before they become
// part of a path on this machine.

#include <QString>

namespace platform::os {

// True for a name that stays inside the folder it is joined to: not empty, not "." or "..",
// no "/", "\", "..", control character, and at most 255 bytes in UTF-8.
bool isBareName(const QString& name);

// name when it is a bare name, otherwise fallback.
QString bareNameOr(const QString& name, const QString& fallback);

} // namespace platform::os
