#pragma once

// The options record and the state it holds, as one table of field position <-> member. Saving,
// loading and the close-time write all walk this table, so what is written and what is read
// back cannot disagree.

#include "catalogue/state/SharedState.h"
#include "platform/table/ClientDataSet.h"

#include <QDateTime>

#include <array>
#include <span>
#include <variant>

namespace catalogue {

// What the Options tab's controls hold that the record stores; these have no state field of
// their own. Named for their controls.
struct OptionControls {
    std::array<QString, 10> ToEMail; // Edit6 .. Edit15
    bool CHKQKSTOF = false, CHKDSPICNS = false, RDSAVEDLG1 = true;
    int ALBCOUNT = 1, VIDCOUNT = 1, MUSCOUNT = 1, TXTCOUNT = 1, SLSCOUNT = 1;
};

struct OptionValues {
    SharedState& state;
    OptionControls& controls;
};

using OptionMember = std::variant<QString*, int*, qint64*, bool*>;

// Which write stores a field: the Save button's, the close-time one, or both.
enum class OptionWrite { Save, Close, Both };

struct OptionBinding {
    int pos;
    OptionMember (*member)(OptionValues);
    OptionWrite writtenBy;
    bool emptyKeeps; // an empty stored text leaves the member as it is
};

// Every field but ID, availspothere and LastUpDated, in position order.
std::span<const OptionBinding> optionBindings();

// The Save button's write into the current row (in Edit or Append state): every field but the
// window bounds, availspothere as 0 and LastUpDated as now.
void writeSavedOptions(platform::TClientDataSet& t, OptionValues v, const QDateTime& now);
// The close-time write: the window bounds and the five counters only.
void writeBoundsAndCounters(platform::TClientDataSet& t, OptionValues v);
// Reads the current row into the members, in position order; a null field leaves its member
// as it is. Colours keep their low 32 bits.
void readOptions(platform::TClientDataSet& t, OptionValues v);

} // namespace catalogue
