/*
 * Tests the plug-in menu that KwMainMenuHandler builds and handles: its entries, ids and ticks,
 * the resize steps and window sizes, the two switches, clipboard copy and paste of the preset
 * state, initialisation, and the folder, link and about actions. It also tests ids that do
 * nothing, and two instances sharing the settings file. rowsOf flattens the top level of a menu
 * into Rows and requires each item to be enabled. settingsValue reads one key back from the
 * settings file, so each test calls finishSettingSaves before reading it. The fixture's handler
 * records its effects in fields such as windowSizes, opened, alerts and clipboard, which the tests
 * compare.
 */
#include "MenuHandlerTestSupport.h"

#include <cstdlib>

namespace
{
// One menu entry as the tests compare it; isSubMenu only records whether a submenu is attached.
struct Row
{
    juce::String text;
    int id;
    bool ticked;
    bool isSeparator;
    bool isSubMenu;
};

// MenuItemIterator is built without recursion, so only the top level is walked and Resize appears
// as one submenu row. Every item must be enabled, or the test fails on its text.
std::vector<Row> rowsOf (const juce::PopupMenu& menu)
{
    std::vector<Row> rows;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        EXPECT_TRUE (item.isEnabled) << item.text;
        rows.push_back ({ item.text, item.itemID, item.isTicked, item.isSeparator, item.subMenu != nullptr });
    }
    return rows;
}

// Parses the settings file as XML and returns the val attribute of the first child whose name
// attribute equals key. An unreadable file or an absent key gives an empty string, which
// getDoubleValue reads as 0.
juce::String settingsValue (const juce::String& key)
{
    const auto xml = juce::parseXML (PluginSettingState::getSettingFile());
    if (xml == nullptr)
        return {};
    for (auto* value : xml->getChildIterator())
        if (value->getStringAttribute ("name") == key)
            return value->getStringAttribute ("val");
    return {};
}
} // namespace

class PluginMenu : public MenuHandlerTest
{
};

// Builds the menu twice with the two switches set opposite to each other, so each tick must follow
// its own setting. With flag true, Popup Param Value Display is ticked and Use Corner Resizer is
// not. Separators are rows with id 0 and empty text.
TEST_F (PluginMenu, TextsIdsAndTicks)
{
    auto& p = *processor;
    for (const bool flag : { false, true })
    {
        p.popupDispState = flag;
        p.resizeRightCorner = ! flag;
        const auto rows = rowsOf (handler.createPluginMenu());
        const std::vector<Row> expected = {
            { "Copy Preset to Clipboard", 100000015, false, false, false },
            { "Paste From Clipboard", 100000016, false, false, false },
            { {}, 0, false, true, false },
            { "Initialize All Param Values", 100000003, false, false, false },
            { {}, 0, false, true, false },
            { "Popup Param Value Display", 100000035, flag, false, false },
            { {}, 0, false, true, false },
            { "Set Preset Folder Location", 100000006, false, false, false },
            { "Open Preset Folder", 100000007, false, false, false },
            { {}, 0, false, true, false },
            { "Use Corner Resizer", 100000018, ! flag, false, false },
            { "Resize", 0, false, false, true },
            { {}, 0, false, true, false },
            { "Reset Window Size", 100000014, false, false, false },
            { {}, 0, false, true, false },
            { "Visit KW-Plugins", 100000008, false, false, false },
            { "Go to Manual Page", 100000009, false, false, false },
            { "Bug Report", 100000010, false, false, false },
            { {}, 0, false, true, false },
            { "About", 100000013, false, false, false },
        };
        ASSERT_EQ (rows.size(), expected.size());
        for (size_t i = 0; i < rows.size(); ++i)
        {
            EXPECT_EQ (rows[i].text, expected[i].text) << i;
            EXPECT_EQ (rows[i].id, expected[i].id) << i;
            EXPECT_EQ (rows[i].ticked, expected[i].ticked) << i;
            EXPECT_EQ (rows[i].isSeparator, expected[i].isSeparator) << i;
            EXPECT_EQ (rows[i].isSubMenu, expected[i].isSubMenu) << i;
        }
    }
}

// Selects each of the sixteen sizes in order. Step k must read 50 + 10k percent, set
// windowScaleFactor to 0.5 + 0.1k and record exactly one window size. For example, k = 0 gives
// "50%", 0.5 and 575 by 335; k = 5 gives "100%", 1.0 and the default 1150 by 670.
TEST_F (PluginMenu, ResizeStepsResetAndTheSettingsFile)
{
    auto& p = *processor;
    const auto menu = handler.createPluginMenu();
    const juce::PopupMenu* sizes = nullptr;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (it.getItem().text == "Resize")
            sizes = it.getItem().subMenu.get();
    ASSERT_NE (sizes, nullptr);
    const auto sizeRows = rowsOf (*sizes);

    const std::pair<int, int> expected[] = {
        { 575, 335 },   { 690, 402 },   { 805, 469 },   { 920, 536 },   { 1035, 603 },  { 1150, 670 },
        { 1265, 737 },  { 1380, 804 },  { 1495, 870 },  { 1610, 938 },  { 1725, 1005 }, { 1840, 1072 },
        { 1955, 1139 }, { 2070, 1206 }, { 2185, 1273 }, { 2300, 1340 },
    };
    ASSERT_EQ (sizeRows.size(), 16u);
    for (int k = 0; k < 16; ++k)
    {
        EXPECT_EQ (sizeRows[(size_t) k].text, juce::String (50 + 10 * k) + "%");
        EXPECT_FALSE (sizeRows[(size_t) k].ticked);
        handler.menuItemSelected (sizeRows[(size_t) k].id);
        // Each selection must add exactly one size, so the total grows to k + 1.
        ASSERT_EQ (handler.windowSizes.size(), (size_t) k + 1);
        EXPECT_EQ (handler.windowSizes.back(), expected[k]) << sizeRows[(size_t) k].text;
        EXPECT_EQ (p.windowScaleFactor, (float) k * 0.1f + 0.5f);
    }
    // After the last step, at 200%, the file must hold the current scale, 2.0.
    p.finishSettingSaves();
    EXPECT_EQ (settingsValue ("window_scalefactor").getDoubleValue(), (double) p.windowScaleFactor);

    // Reset records 1725 by 670 with resizeWidthMode on and 1150 by 670 with it off; neither
    // changes the stored scale, still 2.0 from the 200% step.
    handler.windowSizes.clear();
    p.resizeWidthMode = true;
    handler.menuItemSelected (KwMainMenuHandler::resetWindowSizeId);
    p.resizeWidthMode = false;
    handler.menuItemSelected (KwMainMenuHandler::resetWindowSizeId);
    EXPECT_EQ (handler.windowSizes, (std::vector<std::pair<int, int>> { { 1725, 670 }, { 1150, 670 } }));
    EXPECT_EQ (p.windowScaleFactor, 2.0f) << "a reset leaves the stored scale";
}

// Each switch flips its processor flag and records its effect on the window: popupStates gets the
// new value, and resizeRules counts one. After the flush, the file holds "1" or "0".
TEST_F (PluginMenu, SwitchesFlipSaveAndReachTheWindow)
{
    auto& p = *processor;
    p.popupDispState = false;
    p.resizeRightCorner = true;

    handler.menuItemSelected (KwMainMenuHandler::popupDisplayId);
    EXPECT_TRUE (p.popupDispState);
    EXPECT_EQ (handler.popupStates, std::vector<bool> { true });
    p.finishSettingSaves();
    EXPECT_EQ (settingsValue ("popupdispstate"), "1");

    handler.menuItemSelected (KwMainMenuHandler::cornerResizerId);
    EXPECT_FALSE (p.resizeRightCorner);
    EXPECT_EQ (handler.resizeRules, 1);
    p.finishSettingSaves();
    EXPECT_EQ (settingsValue ("resize_rightcorner"), "0");
}

TEST_F (PluginMenu, CopyAndPasteThroughAClipboardStandIn)
{
    auto& p = *processor;
    set (p, "low_bandctrl_in", 0.3f);
    p.presetNameValue = "Copied";
    handler.menuItemSelected (KwMainMenuHandler::copyId);
    const auto copied = handler.clipboard;
    // The copied text opens with an XML declaration and two CRLFs before the root element.
    EXPECT_TRUE (copied.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<VUVOZIR2"));
    // Removing every CRLF pair must leave no lone CR or LF, so every line break is a CRLF.
    EXPECT_FALSE (copied.replace ("\r\n", "").containsAnyOf ("\r\n"));
    EXPECT_EQ (copied, p.getXmlStateForSaveingPreset().toString());
    EXPECT_FALSE (p.isStatePending()) << "copy leaves the state alone";

    const auto stateText = copied;
    // Texts that must be refused: empty text, plain text, another root element, the state cut
    // short by 30 characters, and a document with a DOCTYPE entity declaration. Each paste must
    // leave no pending state and the value at 0.8.
    const juce::String junk[] = {
        {},
        "hello",
        "<OTHER low_bandctrl_in=\"0.9\"/>",
        stateText.dropLastCharacters (30),
        "<!DOCTYPE x [<!ENTITY a \"aaaa\">]><VUVOZIR2 low_bandctrl_in=\"0.9\"/>",
    };
    set (p, "low_bandctrl_in", 0.8f);
    p.presetNameValue = "Changed";
    for (const auto& text : junk)
    {
        handler.clipboard = text;
        handler.menuItemSelected (KwMainMenuHandler::pasteId);
        EXPECT_FALSE (p.isStatePending()) << text;
        EXPECT_EQ (plain (p, "low_bandctrl_in"), 0.8f) << text;
    }
    EXPECT_FALSE (handler.isPresetLoadBusy()) << "paste never holds the preset guard";

    // A valid paste queues the state. The value stays at 0.8 until finishLoad, then becomes 0.3,
    // and the preset name becomes "Copied".
    handler.clipboard = stateText;
    handler.menuItemSelected (KwMainMenuHandler::pasteId);
    EXPECT_EQ (plain (p, "low_bandctrl_in"), 0.8f) << "applied only after the fade-out";
    finishLoad (p);
    EXPECT_EQ (plain (p, "low_bandctrl_in"), 0.3f);
    EXPECT_EQ (p.presetNameValue.toString(), "Copied");
}

// Through the X server's clipboard, as a user copies between two instances.
TEST_F (PluginMenu, CopyAndPasteThroughTheSystemClipboard)
{
    // Skips when no display is set, since the system clipboard needs an X server.
    if (std::getenv ("DISPLAY") == nullptr)
        GTEST_SKIP() << "needs an X server (xvfb-run)";

    auto& p = *processor;
    // A plain KwMainMenuHandler rather than the fixture's, so copy and paste go through
    // juce::SystemClipboard, which the test reads and writes directly.
    KwMainMenuHandler system (p);
    set (p, "mid_bandctrl_out", 0.2f);
    system.menuItemSelected (KwMainMenuHandler::copyId);
    const auto text = juce::SystemClipboard::getTextFromClipboard();
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<VUVOZIR2"));
    EXPECT_EQ (text, p.getXmlStateForSaveingPreset().toString());

    set (p, "mid_bandctrl_out", 0.9f);
    system.menuItemSelected (KwMainMenuHandler::pasteId);
    finishLoad (p);
    EXPECT_EQ (plain (p, "mid_bandctrl_out"), 0.2f);

    // Ordinary text on the clipboard is refused like the junk above: no pending state, and the
    // value stays at 0.9.
    juce::SystemClipboard::copyTextToClipboard ("ordinary text");
    set (p, "mid_bandctrl_out", 0.9f);
    system.menuItemSelected (KwMainMenuHandler::pasteId);
    EXPECT_FALSE (p.isStatePending());
    EXPECT_EQ (plain (p, "mid_bandctrl_out"), 0.9f);
}

// Sets lockStates to "1_0_0_1", randomises every parameter with seed 77 and moves two strip
// values. After Initialize, all 613 parameters must equal their profile defaults, locked strips
// included. The name must be "init*", the preset path empty, and lockStates unchanged.
TEST_F (PluginMenu, InitializeResetsEveryParameterLockedStripsIncluded)
{
    auto& p = *processor;
    closeStartupWindow (p);
    setUiText (p, "lockStates", "1_0_0_1");
    setRandomValues (p, 77);
    set (p, "low_bandctrl_in", 0.9f);
    set (p, "master_bandctrl_out", 0.1f);
    p.presetNameValue = "Warm";
    p.currentPresetPath = presets.getChildFile ("Warm.zip").getFullPathName();

    handler.menuItemSelected (KwMainMenuHandler::initializeId);
    // ASSERT stops at the first parameter off its default and names its id.
    for (int i = 0; i < 613; ++i)
        ASSERT_FLOAT_EQ (plain (p, i), p.paramProfile.paramDefaults[i]) << p.paramIdsByIndex[i];
    EXPECT_EQ (p.presetNameValue.toString(), "init*");
    EXPECT_TRUE (p.currentPresetPath.isEmpty());
    EXPECT_EQ (uiText (p, "lockStates"), "1_0_0_1") << "the locks themselves stay";
}

TEST_F (PluginMenu, FolderLinksAboutAndIdsWithoutAction)
{
    auto& p = *processor;
    handler.menuItemSelected (KwMainMenuHandler::setPresetFolderId);
    EXPECT_EQ (handler.folderChoosers, 1);

    handler.menuItemSelected (KwMainMenuHandler::openPresetFolderId);
    EXPECT_EQ (handler.opened, std::vector<juce::String> { presets.getFullPathName() });
    EXPECT_TRUE (handler.alerts.empty());

    // Three locations that cannot be opened: a folder that does not exist, no folder at all, and a
    // relative path. Each must give one alert naming it, or "(no folder is set)" for the empty
    // one, and open nothing, so opened keeps its single earlier entry.
    for (const juce::String& missing : { presets.getChildFile ("gone").getFullPathName(), juce::String(), juce::String ("relative/folder") })
    {
        handler.alerts.clear();
        p.presetLocationValue = missing;
        handler.menuItemSelected (KwMainMenuHandler::openPresetFolderId);
        // The message names the folder it looked for.
        const auto named = missing.isNotEmpty() ? missing : juce::String ("(no folder is set)");
        EXPECT_EQ (handler.alerts, std::vector<juce::String> { "Presets folder not found!\n" + named }) << missing;
        EXPECT_EQ (handler.opened.size(), 1u);
    }

    handler.opened.clear();
    // The ids of Visit, Manual Page and Bug Report from the first test; each must open an https
    // address, and neighbouring ones must differ.
    for (const int id : { 100000008, 100000009, 100000010 })
        handler.menuItemSelected (id);
    ASSERT_EQ (handler.opened.size(), 3u);
    for (const auto& url : handler.opened)
        EXPECT_TRUE (url.startsWith ("https://")) << url;
    EXPECT_NE (handler.opened[0], handler.opened[1]);
    EXPECT_NE (handler.opened[1], handler.opened[2]);

    handler.menuItemSelected (KwMainMenuHandler::aboutId);
    EXPECT_EQ (handler.aboutWindows, 1);

    // A fresh handler, so earlier records cannot mask anything. Ids that name no action, 0 and a
    // negative id must record nothing, hold no preset guard and leave no pending state.
    RecordingMenuHandler quiet (p);
    for (const int id : { 100000004, 100000005, 100000011, 100000012, 100000017, 0, -3 })
        quiet.menuItemSelected (id);
    EXPECT_TRUE (quiet.recordedNothing());
    EXPECT_FALSE (quiet.isPresetLoadBusy());
    EXPECT_FALSE (p.isStatePending());
}

// Pop-ups turned on in one window, then the corner resizer turned off from the plug-in menu of
// another instance opened earlier: the file keeps both, whether it existed before or not.
TEST (SharedSettingsFile, TwoInstancesChangingDifferentKeysBothReachTheFile)
{
    // Runs once with no settings file and once with a file already holding the opposite values.
    for (const bool fileBefore : { false, true })
    {
        SCOPED_TRACE (fileBefore ? "a file before" : "a fresh install");
        // Declared inside the loop, so each pass's ScopedHome ends before the next pass begins.
        ScopedHome home;
        if (fileBefore)
        {
            juce::PropertiesFile file (PluginSettingState::getSettingFileOptions());
            file.setValue ("popupdispstate", "0");
            file.setValue ("resize_rightcorner", "1");
            ASSERT_TRUE (file.save());
        }
        // Two processors write one settings file; each handler changes a different key, and both
        // saves are flushed only after both changes.
        Vuvozir2AudioProcessor earlier, later;
        RecordingMenuHandler earlierMenu (earlier), laterMenu (later);

        laterMenu.menuItemSelected (KwMainMenuHandler::popupDisplayId);
        earlierMenu.menuItemSelected (KwMainMenuHandler::cornerResizerId);
        later.finishSettingSaves();
        earlier.finishSettingSaves();
        EXPECT_EQ (settingsValue ("popupdispstate"), "1");
        EXPECT_EQ (settingsValue ("resize_rightcorner"), "0");

        // And back in the first: its pop-up switch leaves the other's corner resizer off.
        laterMenu.menuItemSelected (KwMainMenuHandler::popupDisplayId);
        later.finishSettingSaves();
        EXPECT_EQ (settingsValue ("popupdispstate"), "0");
        EXPECT_EQ (settingsValue ("resize_rightcorner"), "0");

        // A processor made afterwards reads both settings back from the file, with pop-ups off and
        // the corner resizer off.
        Vuvozir2AudioProcessor next;
        EXPECT_FALSE (next.popupDispState);
        EXPECT_FALSE (next.resizeRightCorner);
    }
}

// Resize offers the sizes whose window fits the screen the window is on (every size while the
// screen is unknown), and its smallest always; what it offers keeps its id.
TEST_F (PluginMenu, ResizeOffersOnlyTheSizesThatFitTheScreen)
{
    struct Case
    {
        juce::Rectangle<int> screen;
        juce::StringArray offered;
    };
    // An empty screen offers all sixteen sizes; otherwise a size is offered when its window fits.
    // On 2200 by 1300, 190% (2185 by 1273) fits but 200% (2300 wide) does not. On 1400 by 900,
    // 120% (1380 by 804) fits but 130% (1495 wide) does not, whatever the screen's x. A screen of
    // exactly 1380 by 804 still takes 120%. On 400 by 300 nothing fits, yet 50% stays.
    const Case cases[] = {
        { {}, { "50%", "60%", "70%", "80%", "90%", "100%", "110%", "120%", "130%", "140%", "150%", "160%", "170%",
                "180%", "190%", "200%" } },
        { { 0, 0, 2200, 1300 }, { "50%", "60%", "70%", "80%", "90%", "100%", "110%", "120%", "130%", "140%", "150%",
                                  "160%", "170%", "180%", "190%" } },
        { { 1920, 0, 1400, 900 }, { "50%", "60%", "70%", "80%", "90%", "100%", "110%", "120%" } },
        { { 0, 0, 1380, 804 }, { "50%", "60%", "70%", "80%", "90%", "100%", "110%", "120%" } },
        { { 0, 0, 400, 300 }, { "50%" } },
    };
    for (const auto& c : cases)
    {
        handler.screenArea = c.screen;
        const auto menu = handler.createPluginMenu();
        juce::StringArray offered;
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            if (it.getItem().text == "Resize")
                for (juce::PopupMenu::MenuItemIterator sizes (*it.getItem().subMenu); sizes.next();)
                {
                    offered.add (sizes.getItem().text);
                    // Ids follow the percentage, not the position in the shortened list: 120% is
                    // firstResizeId + 7 on every screen.
                    EXPECT_EQ (sizes.getItem().itemID,
                               KwMainMenuHandler::firstResizeId + (sizes.getItem().text.getIntValue() - 50) / 10);
                }
        EXPECT_EQ (offered, c.offered) << c.screen.toString();
    }
}
