#pragma once

#include <QString>

namespace platform::os {

// Folder of the program's shipped resources (styles, icons, help texts), found from the
// executable's location: <source>/resources in a build tree, <prefix>/share/quillmere when
// installed. QM_RESOURCE_DIR overrides both.
QString resourceDir();

// resourceDir() + "/" + relative.
QString resourcePath(const QString& relative);

} // namespace platform::os
