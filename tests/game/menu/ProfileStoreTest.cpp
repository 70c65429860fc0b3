/*
 * Tests the profile store from the file up: the scrambler's fixed vectors, a round trip of every
 * field through the scrambled profiles.dat, the load rules case by case, the copy kept when a load
 * fails, accessor bounds, opponents buying upgrades, and a save killed part-way. The helpers chain
 * together: scrambled applies the scrambler, which is its own inverse, so it both builds file
 * bytes and turns a saved file back into text. filledStore gives every field a distinct value, and
 * expectSameStore compares two stores through their getters. The store writes and reads
 * profiles.dat in the rig's folder, as rig.read after save shows.
 */
#include "game/menu/ProfileStore.h"

#include "game/app/ConfigRecords.h"
#include "game/menu/ProfileScrambler.h"
#include "support/PlayerFolderRig.h"
#include "support/RecordFixtures.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// Each byte becomes two lowercase digits, high half first; byte 0x3f gives "3f". Iterating as
// unsigned char keeps bytes of 0x80 and above from sign-extending in the shift.
std::string hex(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// Takes the text by value and scrambles the copy in place. The default key is the one the store's
// file uses, since unscrambling a saved file with it yields the XML checked below.
std::string scrambled(std::string text, const char* key = kProfileKey)
{
    scrambleProfileText(reinterpret_cast<uint8_t*>(text.data()), text.size(), key);
    return text;
}

// The hex strings pin the exact output for runs of zero bytes under three keys; the last check
// shows scrambling twice restores the text, which the rest of the file relies on.
TEST(ProfileStoreTest, TheScramblerMatchesItsCrossCheckVectors)
{
    EXPECT_EQ(hex(scrambled(std::string(32, '\0'))),
              "7c54d6e99e065b8cd6834b0ee9249f83feb4e30152259d224131d5999b6ff330");
    EXPECT_EQ(hex(scrambled(std::string(16, '\0'), "")), "7da322c0499b23f216b8b8cdac6ac0ae");
    EXPECT_EQ(hex(scrambled(std::string(16, '\0'), "A")), "588ae34cc45269f0c0cffc7e0296f059");
    const std::string text = "<profiles version=\"1.0\"/>";
    EXPECT_EQ(scrambled(scrambled(text)), text);
}

// A store with two used slots and every field set to something of its own.
ProfileStore filledStore()
{
    // resetAll first so that only slots 0 and 3 become used, and the other three stay empty for
    // expectSameStore to skip.
    ProfileStore store;
    store.resetAll();
    for (int32_t slot : {0, 3}) {
        store.resetSlot(slot);
        store.setEmpty(0, slot);
        store.setCcm(slot == 0 ? 2 : 1, slot);
        store.setGameOver(slot == 3, slot);
        store.setRetries(slot + 4, slot);
        for (int32_t c = 0; c < 3; ++c) {
            store.setLevel(c, c + slot, slot);
            store.unlockTrack(c, "track" + std::to_string(c), slot);
            // Quote, ampersand and angle brackets in a track name exercise XML escaping on save
            // and unescaping on load.
            store.unlockTrack(c, "t&<\"'>" + std::to_string(slot), slot);
        }
        for (int32_t p = 0; p < 7; ++p) {
            // The saved text below shows this name written in single quotes with &quot; and &amp;.
            store.setName(p, "Name \"" + std::to_string(p) + "\" & co", slot);
            store.setKart(p, "kart" + std::to_string(p), slot);
            store.setKudos(p, 100 * p + slot, slot);
            store.setEngine(p, 0, p % 6, slot);
            store.setSpoiler(p, 0, (p + 1) % 6, slot);
            store.setTires(p, 0, (p + 2) % 6, slot);
            store.setSideskirts(p, 0, (p + 3) % 6, slot);
            // A paint and a logo worn before stay owned.
            store.setColor(p, 0, (p + 3) % 7, slot);
            store.setColor(p, 0, p, slot);
            store.setLogo(p, 0, (p + 2) % 7 + 1, slot);
            // For player 0 this wears paint 0 and logo 7 with engine 0, spoiler 1, tires 2 and
            // sideskirts 3, which is the upgrades element the round-trip test searches for.
            store.setLogo(p, 0, 7 - p, slot);
            for (int32_t c = 0; c < 3; ++c) {
                store.setSeasonPoints(p, c, p * 3 + c, slot);
                // Only even races get a rank and time, so odd races keep rank -1 and time -1;
                // player 0, class 0, race 0 gets 60.5 + 0, the "60.500000" in the expected text.
                for (int32_t r = 0; r < 16; r += 2) {
                    store.setRank(p, c, r, (p + r) % 7, slot);
                    store.setTime(p, c, r, 60.5f + float(r + p + c), slot);
                }
            }
        }
        // The round-trip test checks this stamp loads back as a 10-character date and a
        // 5-character time.
        store.stampCreation(slot);
    }
    return store;
}

void expectSameStore(const ProfileStore& a, const ProfileStore& b)
{
    // Five slots are compared. ASSERT_EQ in a void helper returns from the whole helper, so a slot
    // whose emptiness differs also stops the comparison of later slots.
    for (int32_t s = 0; s < 5; ++s) {
        SCOPED_TRACE(s);
        ASSERT_EQ(a.isEmpty(s), b.isEmpty(s));
        if (a.isEmpty(s))
            continue;
        EXPECT_EQ(a.getCcm(s), b.getCcm(s));
        EXPECT_EQ(a.isGameOver(s), b.isGameOver(s));
        EXPECT_EQ(a.getRetries(s), b.getRetries(s));
        EXPECT_EQ(a.getCreationDate(s), b.getCreationDate(s));
        EXPECT_EQ(a.getCreationTime(s), b.getCreationTime(s));
        EXPECT_EQ(a.getLastUsedDate(s), b.getLastUsedDate(s));
        EXPECT_EQ(a.getLastUsedTime(s), b.getLastUsedTime(s));
        for (int32_t c = 0; c < 3; ++c) {
            EXPECT_EQ(a.getLevel(c, s), b.getLevel(c, s));
            EXPECT_EQ(a.getTracks(c, s), b.getTracks(c, s));
        }
        for (int32_t p = 0; p < 7; ++p) {
            EXPECT_EQ(a.getName(p, s), b.getName(p, s));
            EXPECT_EQ(a.getKart(p, s), b.getKart(p, s));
            EXPECT_EQ(a.getKudos(p, s), b.getKudos(p, s));
            for (int32_t c = 0; c < 3; ++c) {
                EXPECT_EQ(a.getSeasonPoints(p, c, s), b.getSeasonPoints(p, c, s));
                EXPECT_EQ(a.getEngine(p, c, s), b.getEngine(p, c, s));
                EXPECT_EQ(a.getSpoiler(p, c, s), b.getSpoiler(p, c, s));
                EXPECT_EQ(a.getTires(p, c, s), b.getTires(p, c, s));
                EXPECT_EQ(a.getSideskirts(p, c, s), b.getSideskirts(p, c, s));
                EXPECT_EQ(a.getColor(p, c, s), b.getColor(p, c, s));
                EXPECT_EQ(a.getLogo(p, c, s), b.getLogo(p, c, s));
                // Looks 0 through 7 inclusive, eight values per player and class.
                for (int32_t look = 0; look <= 7; ++look) {
                    EXPECT_EQ(a.ownsColor(p, c, look, s), b.ownsColor(p, c, look, s)) << look;
                    EXPECT_EQ(a.ownsLogo(p, c, look, s), b.ownsLogo(p, c, look, s)) << look;
                }
                for (int32_t r = 0; r < 16; ++r) {
                    EXPECT_EQ(a.getRank(p, c, r, s), b.getRank(p, c, r, s));
                    EXPECT_EQ(a.getTime(p, c, r, s), b.getTime(p, c, r, s));
                }
            }
        }
    }
}

TEST(ProfileStoreTest, EveryFieldRoundTripsThroughTheScrambledFile)
{
    PlayerFolderRig rig;
    ProfileStore written = filledStore();
    // Slot 3 is current when saving, yet the loaded store reports 0, and the reader was set to 4
    // first: the load sets the current slot to 0 rather than keeping either value.
    written.setCurrentSlot(3);
    ASSERT_TRUE(written.save());
    // The plain text as TinyXML's stream printing lays it out.
    const std::string plain = scrambled(rig.read("profiles.dat"));
    // rfind with position 0 succeeds only for a match at the start, so this is a prefix check;
    // race 1 was never set and is written as rank -1, time -1.
    EXPECT_EQ(plain.rfind("<?xml version=\"1.0\" ?><profiles version=\"1.0\"><profile slot=\"0\" ccm=\"2\" "
                          "gameover=\"0\" retries=\"4\"><player name='Name &quot;0&quot; &amp; co' kart=\"kart0\" "
                          "kudos=\"0\"><ccm class=\"0\" level=\"0\" seasonpoints=\"0\"><rankings>"
                          "<race rank=\"0\" time=\"60.500000\" /><race rank=\"-1\" time=\"-1.000000\" />",
                          0),
              0u);
    EXPECT_NE(plain.find("<upgrades><color>0</color><logo>7</logo><engine>0</engine><spoiler>1</spoiler>"
                         "<sideskirts>3</sideskirts><tires>2</tires></upgrades>"),
              std::string::npos);

    ProfileStore read;
    read.setCurrentSlot(4);
    ASSERT_TRUE(read.load());
    EXPECT_EQ(read.getCurrentSlot(), 0);
    expectSameStore(read, written);
    EXPECT_EQ(read.getCreationDate(0).size(), 10u);
    EXPECT_EQ(read.getCreationTime(0).size(), 5u);
}

// check runs only when loads is true, so failing cases can pass nullptr.
struct LoadCase {
    const char* name;
    std::string plain;
    bool loads;
    std::function<void(const ProfileStore&)> check;
};

TEST(ProfileStoreTest, TheLoadFollowsTheFileRules)
{
    using fixtures::profileXml;
    using fixtures::profilesXml;
    // kudos 5 is the value the "no version" and zero-byte cases read back to prove the player was
    // loaded.
    const std::string player = "<player name=\"p\" kart=\"k\" kudos=\"5\"/>";
    const LoadCase cases[] = {
        {"no version", profilesXml(profileXml(1, player), ""), true,
         [](const ProfileStore& s) { EXPECT_EQ(s.getKudos(0, 1), 5); }},
        {"version 1.1", profilesXml(profileXml(1, player), " version=\"1.1\""), false, nullptr},
        {"no profiles", profilesXml(""), true,
         [](const ProfileStore& s) {
             // A profiles element with no profile children loads and leaves all five slots empty.
             for (int slot = 0; slot < 5; ++slot)
                 EXPECT_TRUE(s.isEmpty(slot));
         }},
        {"other root", "<profile/>", false, nullptr},
        {"malformed", "<profiles><profile slot=\"0\"", false, nullptr},
        {"no retries", profilesXml("<profile slot=\"0\" ccm=\"0\" gameover=\"0\"/>"), false, nullptr},
        {"slot not a number", profilesXml("<profile slot=\"x\" ccm=\"0\" gameover=\"0\" retries=\"0\"/>"), false, nullptr},
        {"slot 5", profilesXml(profileXml(5, "")), false, nullptr},
        {"slot -1", profilesXml(profileXml(-1, "")), false, nullptr},
        {"career class 3", profilesXml("<profile slot=\"0\" ccm=\"3\" gameover=\"1\" retries=\"0\"/>"), false, nullptr},
        {"player class 3", profilesXml(profileXml(0, "<player><ccm class=\"3\"/></player>")), false, nullptr},
        {"track list class 7", profilesXml(profileXml(0, "<ccm class=\"7\"/>")), false, nullptr},
        {"defaults",
         profilesXml(profileXml(2, "<player><ccm level=\"4\"><rankings><race rank=\"2\"/><race time=\"nan\"/>"
                                   "<race time=\"7.5\"/></rankings><upgrades><engine> 3x</engine><logo/></upgrades>"
                                   "</ccm></player>",
                                "")),
         true,
         [](const ProfileStore& s) {
             EXPECT_FALSE(s.isEmpty(2));
             EXPECT_EQ(s.getKudos(0, 2), 0);
             EXPECT_EQ(s.getName(0, 2), "");
             EXPECT_EQ(s.getLevel(0, 2), 4); // a ccm without class is class 0
             // The race with a rank and no time keeps its rank, and its time defaults to -1.
             EXPECT_EQ(s.getRank(0, 0, 0, 2), 2);
             EXPECT_EQ(s.getTime(0, 0, 0, 2), -1.0f);
             // A time of "nan" is read as -1, and the race's missing rank is -1.
             EXPECT_EQ(s.getTime(0, 0, 1, 2), -1.0f);
             EXPECT_EQ(s.getRank(0, 0, 1, 2), -1);
             EXPECT_EQ(s.getTime(0, 0, 2, 2), 7.5f);
             // The engine text " 3x" is read as 3 rather than rejecting the file, and the empty
             // logo element gives 0.
             EXPECT_EQ(s.getEngine(0, 0, 2), 3);
             EXPECT_EQ(s.getEngine(0, 1, 2), 0); // the file sets its own class only
             EXPECT_EQ(s.getLogo(0, 0, 2), 0);
         }},
        {"eight players", profilesXml(profileXml(0, [] {
             std::string players;
             for (int i = 0; i < 8; ++i)
                 players += "<player name=\"p" + std::to_string(i) + "\"/>";
             return players;
         }())),
         true,
         [](const ProfileStore& s) {
             EXPECT_EQ(s.getName(6, 0), "p6");
             // Only seven players fit a slot; the eighth is dropped without failing the load, and
             // index 7 reads as empty.
             EXPECT_EQ(s.getName(7, 0), "");
         }},
        {"tracks of both places",
         profilesXml(profileXml(0, "<player><ccm class=\"1\"><tracklist><track>a</track><track/></tracklist></ccm>"
                                   "</player><ccm class=\"1\"><tracklist><track>b</track><track>a</track></tracklist>"
                                   "</ccm><creation><date>d</date><time/></creation>")),
         true,
         [](const ProfileStore& s) {
             // Tracks from the player's ccm come first, then the slot's own ccm. The empty track
             // element is dropped, but the repeated "a" is kept, unlike unlockTrack, which skips
             // duplicates.
             EXPECT_EQ(s.getTracks(1, 0), (std::vector<std::string>{"a", "b", "a"}));
             EXPECT_EQ(s.getCreationDate(0), "d");
             EXPECT_EQ(s.getCreationTime(0), "");
         }},
        {"owned paints and logos",
         profilesXml(profileXml(0, "<player><ccm><upgrades><color>4</color><logo>1</logo></upgrades></ccm>"
                                   "<owned colors=\"-1\" logos=\"9\"/></player>"
                                   "<player><ccm><upgrades><color>2</color><logo>5</logo></upgrades></ccm></player>")),
         true,
         [](const ProfileStore& s) {
             // Every paint; logo 3 and the one worn, never "no logo" nor one
             // past the seven.
             for (int32_t look = -1; look <= 8; ++look) {
                 EXPECT_EQ(s.ownsColor(0, 0, look, 0), look >= 0 && look <= 6) << look;
                 EXPECT_EQ(s.ownsLogo(0, 0, look, 0), look == 1 || look == 3) << look;
                 // Without the element the player owns what the kart wears.
                 EXPECT_EQ(s.ownsColor(1, 0, look, 0), look == 2) << look;
                 EXPECT_EQ(s.ownsLogo(1, 0, look, 0), look == 5) << look;
             }
         }},
        {"text ends at a zero byte", profilesXml(profileXml(0, player)) + std::string(1, '\0') + "garbage", true,
         [](const ProfileStore& s) { EXPECT_EQ(s.getKudos(0, 0), 5); }},
    };
    // A fresh rig per case, so no case sees another's file.
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.name);
        PlayerFolderRig rig;
        rig.write("profiles.dat", scrambled(c.plain));
        ProfileStore store;
        EXPECT_EQ(store.load(), c.loads);
        if (c.loads)
            c.check(store);
    }
    PlayerFolderRig rig;
    // Well-formed text scrambled with another key does not load.
    rig.write("profiles.dat", scrambled(profilesXml(profileXml(0, player)), "another key"));
    ProfileStore store;
    EXPECT_FALSE(store.load());
}

TEST(ProfileStoreTest, AFailedLoadKeepsTheFileBesideTheFreshOne)
{
    PlayerFolderRig rig;
    ProfileStore store;
    // With no file, loadOrReset reports false but writes a fresh file that a plain load then
    // accepts.
    EXPECT_FALSE(store.loadOrReset()); // no file: a fresh one, nothing to keep
    EXPECT_FALSE(std::filesystem::exists(rig.file("profiles.dat.bak")));
    EXPECT_TRUE(store.load());

    const std::string future = scrambled(fixtures::profilesXml(fixtures::profileXml(0, ""), " version=\"2.0\""));
    rig.write("profiles.dat", future);
    EXPECT_FALSE(store.loadOrReset());
    // The kept copy holds the refused bytes unchanged.
    EXPECT_EQ(rig.read("profiles.dat.bak"), future);
    // The fresh file is an empty profiles element at version 1.0.
    EXPECT_EQ(scrambled(rig.read("profiles.dat")), "<?xml version=\"1.0\" ?><profiles version=\"1.0\" />");
    for (int slot = 0; slot < 5; ++slot)
        EXPECT_TRUE(store.isEmpty(slot));
}

TEST(ProfileStoreTest, AccessorsKeepTheirRules)
{
    ProfileStore store;
    store.resetAll();
    store.setKudos(0, -5, -1);
    EXPECT_EQ(store.getKudos(0), 0);
    // One call with class 1 sets the engine for all three classes, whereas a loaded file sets only
    // its own class.
    store.setEngine(0, 1, 3);
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(store.getEngine(0, c), 3);

    // A player's position is the number of players with more points, so ties share the better
    // place: players 0 and 1 are 0, player 2 has two ahead and is 2, players 3 to 6 have three
    // ahead and are 3.
    const int32_t points[] = {10, 10, 5, 0, 0, 0, 0};
    for (int p = 0; p < 7; ++p)
        store.setSeasonPoints(p, 1, points[p]);
    EXPECT_EQ(store.getSeasonPosition(0, 1), 0);
    EXPECT_EQ(store.getSeasonPosition(1, 1), 0);
    EXPECT_EQ(store.getSeasonPosition(2, 1), 2);
    EXPECT_EQ(store.getSeasonPosition(6, 1), 3);

    store.setTime(0, 2, 0, 60.0f);
    store.setTime(0, 2, 5, 61.5f);
    // Only set times count: 60.0 + 61.5 = 121.5, and a player with no times totals 0.
    EXPECT_FLOAT_EQ(store.getTotalTime(0, 2), 121.5f);
    EXPECT_EQ(store.getTotalTime(1, 2), 0.0f);

    EXPECT_EQ(store.getStartPosition(2, 0, 0), 4);
    store.setRank(2, 0, 2, 0);
    // After winning race 2, player 2 starts race 3 in position 6.
    EXPECT_EQ(store.getStartPosition(2, 0, 3), 6);
    EXPECT_EQ(store.getStartPosition(2, 0, 5), 0); // rank -1 in race 4: the back of the grid, not slot 7
    store.setRank(2, 0, 6, 40);
    // An out-of-range rank of 40 in race 6 gives the same start as no rank.
    EXPECT_EQ(store.getStartPosition(2, 0, 7), 0);

    store.unlockTrack(0, "harbour");
    store.unlockTrack(0, "harbour");
    store.unlockTrack(0, "Harbour");
    // Unlocking skips an exact duplicate, and the comparison is case-sensitive, so "Harbour" is
    // added.
    EXPECT_EQ(store.getTracks(0), (std::vector<std::string>{"harbour", "Harbour"}));

    // Indices outside the store address nothing.
    store.setCurrentSlot(9);
    // Slot 9 is ignored, and the current slot stays 0.
    EXPECT_EQ(store.getCurrentSlot(), 0);
    store.setKudos(7, 5);
    // Class 3 and race 16 lie outside the store, so these writes are dropped.
    store.setRank(0, 3, 0, 1);
    store.setRank(0, 0, 16, 1);
    store.setName(0, "x", 5);
    EXPECT_EQ(store.getKudos(7), 0);
    EXPECT_EQ(store.getRank(0, 0, 16), -1);
    EXPECT_EQ(store.getName(0, 5), "");
    EXPECT_TRUE(store.isEmpty(-2));
    EXPECT_TRUE(store.getTracks(3).empty());
}

TEST(ProfileStoreTest, OpponentsBuyUpgradesLevelByLevel)
{
    // Every upgrade has five levels at a price of 300, so each purchase costs 300 kudos.
    UpgradeTable table;
    for (auto* list : {&table.engine, &table.spoiler, &table.sideskirts, &table.tires})
        for (int level = 1; level <= 5; ++level)
            list->push_back(UpgradeInfo{1.0f, 1.0f, 1.0f, 300});
    ProfileStore store;
    store.resetAll();
    store.setKudos(1, 1000);
    store.setKudos(2, 2400);
    store.setEngine(3, 0, 4);
    store.setKudos(3, 300);
    store.buyOpponentUpgrades(table);
    // 1000 kudos buys three levels in the order engine, spoiler, sideskirts, leaving 100 and no
    // tires; the purchases show in class 2 as well.
    EXPECT_EQ(store.getKudos(1), 100);
    EXPECT_EQ(store.getEngine(1, 2), 1);
    EXPECT_EQ(store.getSpoiler(1, 2), 1);
    EXPECT_EQ(store.getSideskirts(1, 2), 1);
    EXPECT_EQ(store.getTires(1, 2), 0);
    EXPECT_EQ(store.getKudos(2), 0); // two passes of four
    // 2400 kudos is eight purchases, two rounds of all four upgrades, so tires reach 2.
    EXPECT_EQ(store.getTires(2, 0), 2);
    EXPECT_EQ(store.getEngine(3, 0), 4); // level 4 is the last a computer player buys
    // Player 3's engine is already at 4, so the 300 kudos buy the spoiler instead.
    EXPECT_EQ(store.getSpoiler(3, 0), 1);
    EXPECT_EQ(store.getKudos(0), 0);

    // A table that sells fewer levels than the file's looks ask for buys nothing more.
    UpgradeTable stock;
    store.setKudos(4, 5000);
    store.buyOpponentUpgrades(stock);
    // With no levels for sale, no kudos are spent.
    EXPECT_EQ(store.getKudos(4), 5000);
}

// The child saves over and over until it is killed; whatever moment the kill
// hits, the file left behind is a whole profiles.dat.
TEST(ProfileStoreTest, AKillDuringASaveLeavesAFileThatLoads)
{
    PlayerFolderRig rig;
    ProfileStore store = filledStore();
    // Saved once before any fork, so a whole file exists before the first kill.
    ASSERT_TRUE(store.save());
    for (int round = 0; round < 6; ++round) {
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The child saves the same store forever and stops only when killed.
            for (;;)
                store.save();
        }
        // The wait grows from 5 to 40 ms across rounds so the kills land at different points in a
        // save.
        std::this_thread::sleep_for(std::chrono::milliseconds(5 + round * 7));
        kill(child, SIGKILL);
        int status = 0;
        // Reaps the child so its status can be checked and no zombie is left.
        waitpid(child, &status, 0);
        // The child must have died from the signal, not by exiting.
        EXPECT_TRUE(WIFSIGNALED(status));
        ProfileStore read;
        // Every save writes the same store, so any whole file must load and match it.
        ASSERT_TRUE(read.load()) << "round " << round;
        expectSameStore(read, store);
    }
}

} // namespace
