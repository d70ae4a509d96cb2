#pragma once

// The tool bar helpers every tab uses, and the Share and Distribute tabs, which live with the
// sharing subsystem. The Select, Organize and Options tabs have files of their own.

#include "platform/ui/ToolButtons.h"

#include "sharing/DistributeTab.h"
#include "sharing/ShareTab.h"

namespace catalogue {

using platform::ui::columnLayout;
using platform::ui::toolButton;
using platform::ui::toolCombo;
using sharing::DistributeTab;
using sharing::ShareTab;

} // namespace catalogue
