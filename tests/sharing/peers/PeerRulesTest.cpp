/*
 * Checks the sharing rules as plain functions, without windows or a network. Profile texts are
 * filtered by the kind that belongs to a mode, a manager's text is compared with the one accepted
 * text, and the send buttons are computed by feeding a SendButtons value through after() once per
 * step. The steps carry the mode with them, so no state is shared between cases.
 */
#include "sharing/peers/PeerRules.h"

#include <gtest/gtest.h>

using namespace sharing::peers;

namespace {

TEST(PeerRules, OnlyProfilesOfTheModesKindAreListedInTheirOrder)
{
    const QStringList profiles{"Vimbrel8App1:7", "GlimmoraApp1:3", "glimmoraApp1:4",
                               "GlimmoraApp1:7", "Vimbrel8App1:7", "GlimmoraApp"};
    // The result holds positions in the input, not texts. Entry 2 differs only in the case of its
    // first letter and entry 5 has no "1:" part, so both are left out.
    EXPECT_EQ(listedProfiles(profiles, kindText(Mode::Photos)), QList<int>({1, 3}));
    // Entries 0 and 4 are the same text and both are listed, so duplicates are not merged.
    EXPECT_EQ(listedProfiles(profiles, kindText(Mode::Albums)), QList<int>({0, 4}));
    EXPECT_EQ(profileText(Mode::Albums, "42"), "Vimbrel8App1:42");
}

TEST(PeerRules, OnlyTheFamilysManagerTextIsPaired)
{
    EXPECT_TRUE(pairable("Glimmora"));
    for (const char* other : {"glimmora", "Glimmora ", "Scrivlet", ""})
        EXPECT_FALSE(pairable(other)) << other;
}

TEST(PeerRules, SendButtonsFollowEachStep)
{
    const SendButtons start; // photo, album and show disabled; the Select tab's Send enabled
    struct Case {
        const char* what;
        std::vector<std::pair<Step, Mode>> steps;
        SendButtons expected;
    };
    using S = Step;
    using M = Mode;
    // The four flags stand in the order photo, album, show and the Select tab's Send.
    const std::vector<Case> cases{
        {"start", {}, {false, false, false, true}},
        {"photo mode chosen", {{S::ChoosePhotos, M::Photos}}, {true, false, false, false}},
        {"album mode chosen", {{S::ChooseAlbums, M::Albums}}, {false, true, true, false}},
        {"album then photo (both handlers, chosen last)",
         {{S::ChooseAlbums, M::Albums}, {S::ChoosePhotos, M::Photos}},
         {true, false, false, false}},
        {"photo then album",
         {{S::ChoosePhotos, M::Photos}, {S::ChooseAlbums, M::Albums}},
         {false, true, true, false}},
        {"managers found",
         {{S::ChooseAlbums, M::Albums}, {S::ManagersFound, M::Albums}},
         {false, true, true, true}},
        {"no managers keeps the restart's states",
         {{S::ChoosePhotos, M::Photos}, {S::NoManagers, M::Photos}},
         {true, false, false, false}},
        {"peers listed in photo mode",
         {{S::RestartDiscovery, M::Photos}, {S::PeersListed, M::Photos}},
         {true, false, false, true}},
        {"peers listed in album mode",
         {{S::ChooseAlbums, M::Albums}, {S::PeersListed, M::Albums}},
         {false, true, true, true}},
        {"a listing without peers",
         {{S::ChoosePhotos, M::Photos},
          {S::ManagersFound, M::Photos},
          {S::NoPeersListed, M::Photos}},
         {false, false, false, false}},
    };
    for (const Case& c : cases) {
        // Each case folds its steps over a fresh copy of start. For "managers found", ChooseAlbums
        // turns {false, false, false, true} into {false, true, true, false}, and ManagersFound
        // then enables only the last flag.
        SendButtons b = start;
        for (const auto& [step, mode] : c.steps)
            b = after(b, step, mode);
        EXPECT_EQ(b, c.expected) << c.what;
    }
}

} // namespace
