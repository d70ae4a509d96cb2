#pragma once

// Names that arrive from outside (peers, packages, mail, cloud services) before they become
// part of a path on this machine.

#include <QString>

namespace platform::os {

// Why a name cannot be a file's name in a folder, or empty when it can: empty, "." or "..", a
// "/", "\", control character, or more than 255 bytes in UTF-8; for a name from outside also
// blanks only or an invisible format character (such as a right-to-left override, which makes
// "gnp.exe" look like "exe.png").
QString nameFault(const QString& name, bool fromOutside = true);

// nameFault, or that the name holds ".." anywhere: why a name is not a bare name.
QString bareNameFault(const QString& name);

// True for a name that stays inside the folder it is joined to and shows as what it is.
bool isBareName(const QString& name);

// name when it is a bare name, otherwise fallback.
QString bareNameOr(const QString& name, const QString& fallback);

} // namespace platform::os
