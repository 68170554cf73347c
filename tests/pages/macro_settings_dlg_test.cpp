// The Macro Settings page with real clicks and keys: the library listed at
// start, new macros named in the editor, deletion, the events list with its
// context menu, delay editor and scrolling, and keyboard recording through a
// fake key hook and a fake tick clock (and once through the real hook).
#define QTEST_QPA_MOUSE_HANDLING // mouse input goes through the window, as real input does
#include "macro/macro_files.h"
#include "macro/macro_library.h"
#include "pages/macro_settings_dlg.h"
#include "pages/nex_macro_ctrl.h"
#include "pages/pop_dlg.h"
#include "skin/skin_layout.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_dialogs.h"
#include "tests/support/fake_key_hook.h"
#include "tests/support/modal_answer.h"
#include "tests/support/qt_app.h"
#include "tests/support/qt_try.h"
#include "tests/support/recording_parent.h"
#include "tests/support/temp_dir.h"
#include "ui/nex_button.h"
#include "ui/nex_edit.h"
#include "ui/nex_list_box.h"
#include "ui/nex_menu.h"

#include <QKeyEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

using namespace vela;
using namespace vela::ui;
using vela::test::ModalAnswer;

namespace {

// Codes sent through the fake hook: Enter and two letters whose codes equal their upper-case
// characters.
constexpr int VK_RETURN = 0x0D;
constexpr int VK_A = 'A';
constexpr int VK_B = 'B';
// Flags a hook report carries for a press and for a release.
constexpr int kPressed = vela::kKeyPressed;
constexpr int kReleased = vela::kKeyReleased;

// A comparable copy of one recorded event: kind, code, release flag and delay. The defaulted ==
// lets whole event lists be checked with a single EXPECT_EQ.
struct Ev {
    uint8_t kind;
    uint16_t code;
    uint8_t up;
    int32_t delay = 0;
    bool operator==(const Ev &) const = default;
};
// Prints an Ev in failure messages.
std::ostream &operator<<(std::ostream &os, const Ev &e)
{
    return os << "{" << int(e.kind) << ", " << e.code << ", " << int(e.up) << ", " << e.delay << "}";
}

// A null macro gives an empty list, so a check with no current macro still compares.
std::vector<Ev> EventsOf(const CMacro *macro)
{
    std::vector<Ev> out;
    if (macro)
        for (const CEventItem &e : macro->events)
            out.push_back({e.kind, e.code, e.upFlag, e.delay});
    return out;
}

// Builds a library snapshot by adding each event to a temporary CMacro laid out in the events
// list's 199 by 197 rectangle, then copying its id, name, rect and events.
MacroSnapshot Saved(int32_t id, const QString &name, const std::vector<Ev> &events)
{
    CMacro m(nullptr, {0, 0, 199, 197}, id, name);
    for (const Ev &e : events)
        m.AddEvent(e.kind, e.code, e.up, e.delay, 0);
    return {id, name, m.viewRect, m.events};
}

// A key event: up is 0 for a press and 1 for a release, and delay is in clock ticks
// (milliseconds).
Ev Key(int code, int up, int delay = 0)
{
    return {kEventKey, static_cast<uint16_t>(code), static_cast<uint8_t>(up), delay};
}

class MacroPage : public ::testing::Test {
protected:
    // Every test starts with the fake key hook in place. A test that wants the application's real
    // hook resets it before opening the page.
    void SetUp() override
    {
        vela::test::EnsureApp();
        hook.emplace();
    }
    // Destroying the host also deletes the page, its child. processEvents then runs deferred
    // deletions before the fixture's other members are destroyed.
    void TearDown() override
    {
        host.reset();
        QApplication::processEvents();
    }

    // The page over the library saved in the Macros folder (none: empty), shown.
    CMacroSettingsDlg &open(const std::vector<MacroSnapshot> &macros = {})
    {
        // An empty list writes no file, so the page starts on an empty Macros folder.
        if (!macros.empty()) {
            MacroLibrarySnapshot saved{dir.file("macros"), macros};
            EXPECT_TRUE(WriteMacroLibrary(saved).ok);
        }
        // A repeated call replaces the host, which deletes the previous one and its page.
        host = std::make_unique<vela::test::RecordingParent>(QSize(1024, 576));
        page = new CMacroSettingsDlg(library, dir.file("macros"), host.get());
        // Recording delays are measured on this fake clock, so tests set the gaps exactly with
        // advance().
        page->SetClock(&clock);
        page->SetMacroDeletedHandler([this] { ++deletedCalls; });
        page->show();
        EXPECT_TRUE(vela::test::ShowAndActivate(host.get()));
        return *page;
    }
    CNexListBox *list() const { return page->macroList(); }
    CNexMacroCtrl *events() const { return page->eventsList(); }
    CMacro *current() const { return library.current; }
    void click(int id) { QTest::mouseClick(page->button(id), Qt::LeftButton); }

    // "New Macro", the name typed and confirmed with Enter.
    void create(const QString &name)
    {
        // The Enter goes to the name editor; a later check confirms it never reaches the host.
        click(IDC_NEW_MACRO);
        ASSERT_TRUE(list()->nameEditorOpen());
        QTest::keyClicks(list()->nameEditor(), name);
        QTest::keyClick(list()->nameEditor(), Qt::Key_Return);
    }
    // Selects event i of the current macro with a click on its row.
    void selectEvent(int i)
    {
        // Clicks the middle of the event's stored rect, which is in events-list coordinates. The
        // assertion ensures the click really selected that row.
        const MacroRect &r = current()->events[static_cast<size_t>(i)].rect;
        QTest::mouseClick(events(), Qt::LeftButton, {}, QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2));
        ASSERT_EQ(current()->FirstSelected(), i);
    }
    void clearSelection()
    {
        // Clears the selection flags directly, without a click, so the next menu command sees
        // nothing selected.
        for (CEventItem &e : current()->events)
            e.selected = 0;
    }
    // A key report through the fake hook, handled before this returns.
    void report(int vk, int flag)
    {
        // send returns false when nothing is installed to receive it. processEvents lets the page
        // handle the report before the test reads the events.
        ASSERT_TRUE(hook->send(vk, flag)) << "no hook installed";
        QApplication::processEvents();
    }
    void type(int vk)
    {
        report(vk, kPressed);
        report(vk, kReleased);
    }

    vela::test::TempDir dir;
    vela::test::FakeDialogs dialogs;
    vela::test::FakeClock clock;
    // Optional, so a test can drop the fake and let the application's real hook record.
    std::optional<vela::test::FakeKeyHook> hook;
    // The macros the page edits. It is declared before host, so it is destroyed after the page.
    MacroLibrary library;
    // Stands in for the main window: takes the page's notifications and every key the page lets through.
    std::unique_ptr<vela::test::RecordingParent> host;
    CMacroSettingsDlg *page = nullptr;
    // Counts calls of the page's macro-deleted handler.
    int deletedCalls = 0;
};

// ---- the page and the macro list ---------------------------------------------

TEST_F(MacroPage, StartListsTheLibraryMakesTheLastMacroCurrentAndPlacesTheControls)
{
    // Two macros are written to the folder. The page lists them in file order, selects the last
    // and makes it current. Jump holds only a press, so Record Hold starts checked.
    open({Saved(16, "Reload", {Key(VK_A, 0), Key(VK_A, 1)}), Saved(21, "Jump", {Key(VK_B, 0)})});
    ASSERT_EQ(list()->rows().size(), 2u);
    EXPECT_EQ(list()->rows()[0].text, "Reload");
    EXPECT_EQ(list()->rows()[1].id, 21);
    EXPECT_EQ(list()->selectedIndex(), 1);
    ASSERT_NE(current(), nullptr);
    EXPECT_EQ(current()->id, 21);
    EXPECT_EQ(library.folderPath, dir.file("macros"));
    EXPECT_TRUE(page->recordHold()->GetCheck()) << "a macro of presses only offers Hold";
    EXPECT_FALSE(page->recordDelay()->GetCheck());

    for (int id : {IDC_NEW_MACRO, IDC_DELETE_MACRO, IDC_START_RECORD, IDC_STOP_RECORD})
        EXPECT_EQ(page->button(id)->geometry(), skin::findControl(skin::WindowId::MacroSettings, id)->rect) << id;
    EXPECT_EQ(list()->geometry(), QRect(98, 129, 200, 198));
    EXPECT_EQ(events()->geometry(), QRect(368, 129, 199, 197));
    EXPECT_TRUE(page->button(IDC_STOP_RECORD)->isHidden());
    // Two rows fit in the macro list, so its bar is hidden, while the events list shows its bar
    // even for one event.
    EXPECT_TRUE(list()->scrollBar()->isHidden()) << "two rows fit";
    EXPECT_FALSE(events()->scrollBar()->isHidden());
    EXPECT_EQ(events()->scrollBar()->QWidget::geometry(), QRect(176, 0, 23, 197));
    EXPECT_EQ(events()->scrollBar()->minimum(), 10);

    // Clicking row 0 switches the current macro, and Hold is worked out again for it.
    QTest::mouseClick(list(), Qt::LeftButton, {}, list()->rows()[0].rect.center());
    EXPECT_EQ(current()->id, 16);
    EXPECT_FALSE(page->recordHold()->GetCheck()) << "Reload has a release";
}

TEST_F(MacroPage, NamesTypedAndConfirmedWithEnterBecomeUniqueMacrosWithTheNextIds)
{
    open();
    // Repeated names get a (1), then (2), suffix, and ids are handed out from 16 upward.
    create("M");
    create("M");
    create("M");
    ASSERT_EQ(list()->rows().size(), 3u);
    const char *names[] = {"M", "M(1)", "M(2)"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(list()->rows()[i].text, names[i]);
        EXPECT_EQ(list()->rows()[i].id, 16 + i);
        ASSERT_NE(library.Find(16 + i), nullptr);
        EXPECT_EQ(library.Find(16 + i)->name, names[i]);
    }
    EXPECT_EQ(current()->id, 18);
    EXPECT_EQ(current()->viewRect, (MacroRect{0, 0, 199, 197})) << "laid out for the events list";
    EXPECT_TRUE(host->keys.empty()) << "the Enter that confirms a name does not reach the main window";

    // Deleting the largest id makes it free again.
    ModalAnswer<CPopDlg> ok([](CPopDlg *p) { p->OnOK(); });
    // ModalAnswer answers the confirmation pop-up with OK, so the modal call returns inside the
    // test.
    click(IDC_DELETE_MACRO);
    EXPECT_TRUE(ok.acted());
    EXPECT_EQ(library.Find(18), nullptr);
    EXPECT_EQ(deletedCalls, 1) << "the buttons page is told";
    EXPECT_EQ(current()->id, 17) << "the last of several: the one before it";
    // With 18 gone, the next new macro gets 18 again.
    create("N");
    EXPECT_EQ(current()->id, 18);

    // Enter on an empty name closes the editor and adds no row.
    click(IDC_NEW_MACRO);
    QTest::keyClick(list()->nameEditor(), Qt::Key_Return);
    EXPECT_EQ(list()->rows().size(), 3u) << "an empty name creates nothing";
    EXPECT_FALSE(list()->nameEditorOpen());
}

TEST_F(MacroPage, DeletingTheOnlyMacroLeavesNoCurrentMacroAndCancelKeepsIt)
{
    open({Saved(16, "Only", {Key(VK_A, 0), Key(VK_A, 1)})});
    // Cancel keeps the macro and does not call the deleted handler.
    ModalAnswer<CPopDlg> cancel([](CPopDlg *p) { p->OnCancelButton(); });
    click(IDC_DELETE_MACRO);
    EXPECT_TRUE(cancel.acted());
    EXPECT_NE(current(), nullptr);
    EXPECT_EQ(deletedCalls, 0);

    // This answer acts only on a pop-up of kind POP_DELETE_MACRO.
    ModalAnswer<CPopDlg> ok([](CPopDlg *p) { p->OnOK(); },
                            [](CPopDlg *p) { return p->kind() == POP_DELETE_MACRO; });
    click(IDC_DELETE_MACRO);
    EXPECT_TRUE(ok.acted());
    // With the only macro gone, no macro is current, and the library and the list are empty.
    EXPECT_EQ(current(), nullptr);
    EXPECT_TRUE(library.macros.empty());
    EXPECT_TRUE(list()->rows().empty());
    EXPECT_EQ(deletedCalls, 1);
}

TEST_F(MacroPage, HoldIsOfferedForAMacroOfPressesOnly)
{
    // The table expects false for an empty macro and for a null one, and for any release, key or
    // mouse. A macro whose other events are all blank ones still gives true.
    const Ev blank{0, 0, 0, 0};
    const struct {
        const char *what;
        std::vector<Ev> events;
        bool holdOnly;
    } cases[] = {
        {"empty", {}, false},
        {"presses", {Key(VK_A, 0), Key(VK_B, 0)}, true},
        {"a release", {Key(VK_A, 0), Key(VK_A, 1)}, false},
        {"a press and a blank event", {Key(VK_A, 0), blank}, true},
        {"only a blank event", {blank}, true},
        {"a mouse button up", {{kEventMouseButton, 1, 1}}, false},
    };
    for (const auto &c : cases) {
        const MacroSnapshot s = Saved(16, "x", c.events);
        // The macro takes the events that Saved() built with AddEvent.
        CMacro m(nullptr, s.viewRect, 16, "x");
        m.events = s.events;
        EXPECT_EQ(HoldOnly(&m), c.holdOnly) << c.what;
    }
    EXPECT_FALSE(HoldOnly(nullptr));
}

// ---- the events list -----------------------------------------------------------

TEST_F(MacroPage, EventRowsNameMouseEventsByCodeAndKeysByKeyName)
{
    const struct {
        uint16_t code;
        uint8_t up;
        const char *name;
    } cases[] = {
        {1, 0, "Left button Down"},     {2, 1, "Right button Up"},   {4, 0, "Middle button Down"},
        {167, 1, "Forward button Up"},  {166, 0, "Back button Down"}, {151, 0, "Scroll wheel Up"},
        {151, 1, "Scroll wheel Up"},    {152, 7, "Scroll wheel Down"}, {1, 2, ""}, {65, 0, ""},
    };
    // Codes 151 and 152 name the wheel direction whatever the up flag. For buttons, 0 is Down and
    // 1 is Up, while 2 gives an empty name, as does a key code such as 65.
    for (const auto &c : cases)
        EXPECT_EQ(MouseEventName(c.code, c.up), c.name) << c.code << "/" << int(c.up);
}

TEST_F(MacroPage, MouseEventsGoAfterTheSelectedEventOrToTheTop)
{
    const std::vector<Ev> five{Key('1', 0), Key('2', 0), Key('3', 0), Key('4', 0), Key('5', 0)};
    open({Saved(16, "Five", five)});

    // "Left button" "Down" with nothing selected: the press goes first.
    clearSelection();
    // MENU_LEFT_BUTTON + 1 is the Down item of that submenu. With nothing selected, the new event
    // goes to index 0 and becomes selected. Delete then removes it, restoring the five events.
    events()->OnMenuCommand(MENU_LEFT_BUTTON + 1);
    EXPECT_EQ(EventsOf(current()).front(), (Ev{kEventMouseButton, 1, 0}));
    EXPECT_EQ(current()->FirstSelected(), 0);
    events()->OnMenuCommand(MENU_DELETE_EVENT);

    // "Back button" "Click" with the second event selected, through the menu itself.
    selectEvent(1);
    // A right click opens the context menu at the click's screen position. Hovering an item that
    // has a submenu opens it. The three menus are 170, 120 and 50 pixels wide.
    QTest::mouseClick(events(), Qt::RightButton, {}, QPoint(60, 100));
    CNexMenu *menu = events()->contextMenu();
    ASSERT_TRUE(menu->isVisible());
    EXPECT_EQ(menu->pos(), events()->mapToGlobal(QPoint(60, 100)));
    EXPECT_EQ(menu->width(), 170);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
    QTest::mouseMove(menu, menu->items()[2].rect.center()); // "Insert mouse event"
    CNexMenu *mouse = menu->GetSubMenu(MENU_INSERT_MOUSE);
    VELA_TRY_VERIFY(mouse->isVisible());
    EXPECT_EQ(mouse->width(), 120);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(mouse));
    QTest::mouseMove(mouse, mouse->items()[4].rect.center()); // "Back button"
    CNexMenu *back = mouse->GetSubMenu(MENU_BACK_BUTTON);
    VELA_TRY_VERIFY(back->isVisible());
    EXPECT_EQ(back->width(), 50);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(back));
    // Click inserts a press and a release of code 166 after the selected event, and choosing it
    // closes the whole menu chain.
    QTest::mouseClick(back, Qt::LeftButton, {}, back->items()[2].rect.center()); // "Click"
    EXPECT_FALSE(menu->isVisible());

    std::vector<Ev> want = five;
    want.insert(want.begin() + 2, {{kEventMouseButton, 166, 0}, {kEventMouseButton, 166, 1}});
    EXPECT_EQ(EventsOf(current()), want);
    EXPECT_EQ(current()->FirstSelected(), 3) << "the release stays selected";

    // Each wheel item inserts after the selection and selects what it inserted. Down goes at 4,
    // after the release at 3, and Up goes at 5, after it.
    events()->OnMenuCommand(MENU_WHEEL_DOWN);
    events()->OnMenuCommand(MENU_WHEEL_UP);
    EXPECT_EQ(EventsOf(current())[4], (Ev{kEventWheel, 152, 0}));
    EXPECT_EQ(EventsOf(current())[5], (Ev{kEventWheel, 151, 0}));
    // host->got records each command the host received, with its value.
    const auto &closing = host->got;
    EXPECT_NE(std::find(closing.begin(), closing.end(), std::pair<int, intptr_t>(CMD_POPUP_TOPMOST, 1)),
              closing.end())
        << "the menu's closing reaches the main window";
}

TEST_F(MacroPage, EventsListScrollsByItsBar)
{
    open({Saved(16, "Empty", {})});
    CNexScrollCtrl *bar = events()->scrollBar();
    // AddEvent on the current macro updates the bar. With 30 events, the maximum and position are
    // both 29, and the newest row's bottom is the list's bottom, 197.
    for (int i = 0; i < 30; ++i)
        current()->AddEvent(kEventKey, static_cast<uint16_t>('A' + i % 26), 0, 0, 0);
    EXPECT_EQ(bar->maximum(), 29);
    EXPECT_EQ(bar->position(), 29);
    auto bottom = [&](int i) { return current()->events[static_cast<size_t>(i)].rect.bottom; };
    EXPECT_EQ(bottom(29), 197) << "the newest row meets the bottom";

    bar->SetPosition(10); // V = 197 / 18: the top, with its 20-pixel rule
    EXPECT_EQ(bottom(10), 217);
    bar->SetPosition(20);
    EXPECT_EQ(bottom(20), 197);
    bar->SetPosition(3); // clamped to V
    EXPECT_EQ(bottom(10), 217);

    // The last event deleted: the first is selected and the list goes to the top.
    EXPECT_EQ(current()->FirstSelected(), 29);
    // Deleting the selected last event selects the first and moves the bar to its minimum.
    events()->OnMenuCommand(MENU_DELETE_EVENT);
    EXPECT_EQ(current()->FirstSelected(), 0);
    EXPECT_EQ(bar->position(), 10);
    EXPECT_EQ(current()->events.size(), 29u);

    // Coming back to the macro: maximum = its event count, position at the minimum.
    create("Other");
    QTest::mouseClick(list(), Qt::LeftButton, {}, list()->rows()[0].rect.center());
    EXPECT_EQ(bar->maximum(), 29);
    EXPECT_EQ(bar->position(), 10);
}

TEST_F(MacroPage, BothDelayItemsOpenTheDigitsOnlyEditorThatEnterOrAPressCommits)
{
    open({Saved(16, "Two", {Key(VK_A, 0, 5), Key(VK_A, 1, 5)})});
    // Both items open the same editor over the selected row: 120 pixels in, 52 wide, 2 pixels
    // below the row's top. Each pass resets the delay to 5 for the next.
    for (int item : {MENU_INSERT_DELAY, MENU_EDIT_DELAY}) {
        selectEvent(1);
        events()->OnMenuCommand(item);
        CNexEdit *editor = events()->delayEditor();
        ASSERT_TRUE(events()->delayEditorOpen()) << item;
        const MacroRect &r = current()->events[1].rect;
        EXPECT_EQ(editor->geometry(), QRect(r.left + 120, r.top + 2, 52, r.bottom - r.top - 2));
        EXPECT_TRUE(editor->hasFocus());
        EXPECT_EQ(editor->font().pixelSize(), KitFont(13).pixelSize());
        QTest::keyClicks(editor, "4x2");
        EXPECT_EQ(editor->text(), "42") << "digits only";
        QTest::keyClick(editor, Qt::Key_Return);
        EXPECT_FALSE(events()->delayEditorOpen());
        EXPECT_EQ(current()->events[1].delay, 42) << item;
        current()->events[1].delay = 5;
    }
    // No Enter given to the delay editor reached the host.
    EXPECT_TRUE(host->keys.empty());

    // "0" sets 0; a press in the list commits it.
    events()->OnMenuCommand(MENU_EDIT_DELAY);
    QTest::keyClicks(events()->delayEditor(), "0");
    const MacroRect &first = current()->events[0].rect;
    // The click lands on event 0 but commits the typed 0 to event 1, the one being edited.
    QTest::mouseClick(events(), Qt::LeftButton, {}, QPoint(30, (first.top + first.bottom) / 2));
    EXPECT_FALSE(events()->delayEditorOpen());
    EXPECT_EQ(current()->events[1].delay, 0);

    // An empty text leaves the delay; nothing selected opens nothing.
    selectEvent(0);
    events()->OnMenuCommand(MENU_INSERT_DELAY);
    // Enter with nothing typed leaves event 0's delay at 5.
    QTest::keyClick(events()->delayEditor(), Qt::Key_Return);
    EXPECT_EQ(current()->events[0].delay, 5);
    clearSelection();
    events()->OnMenuCommand(MENU_INSERT_DELAY);
    EXPECT_FALSE(events()->delayEditorOpen());
}

// ---- recording -------------------------------------------------------------------

TEST_F(MacroPage, AHeldKeyRecordsOnePressAndOneReleaseOrWithHoldOnlyPresses)
{
    open({Saved(16, "Keys", {})});
    // Five presses from auto-repeat record one press, and the release records once.
    click(IDC_START_RECORD);
    ASSERT_TRUE(page->recording());
    for (int i = 0; i < 5; ++i)
        report(VK_A, kPressed); // auto-repeat
    report(VK_A, kReleased);
    EXPECT_EQ(EventsOf(current()), (std::vector<Ev>{Key(VK_A, 0), Key(VK_A, 1)}));
    click(IDC_STOP_RECORD);

    // Checking Record Hold keeps only presses. The release is dropped, and a new press after it
    // records again. Start Record had emptied the macro, so only these two presses remain.
    QTest::mouseClick(page->recordHold(), Qt::LeftButton);
    click(IDC_START_RECORD);
    for (int i = 0; i < 5; ++i)
        report(VK_B, kPressed);
    report(VK_B, kReleased);
    report(VK_B, kPressed);
    EXPECT_EQ(EventsOf(current()), (std::vector<Ev>{Key(VK_B, 0), Key(VK_B, 0)}));
}

TEST_F(MacroPage, DelaysCountFromTheStartAndFromEveryReportOnlyWithRecordDelay)
{
    open({Saved(16, "Keys", {})});
    click(IDC_START_RECORD);
    // With Record Delay off, the 300 ms before the first key still records a delay of 0.
    clock.advance(300);
    type(VK_A);
    click(IDC_STOP_RECORD);
    EXPECT_EQ(EventsOf(current()), (std::vector<Ev>{Key(VK_A, 0), Key(VK_A, 1)})) << "Delay off: 0";

    // Each delay counts from the previous report, even one dropped as a repeat. The release
    // records 15, the gap since the repeat, not 55, the gap since the recorded press.
    QTest::mouseClick(page->recordDelay(), Qt::LeftButton);
    ASSERT_TRUE(page->recordDelay()->GetCheck());
    click(IDC_START_RECORD);
    clock.advance(250);
    report(VK_B, kPressed);
    clock.advance(40);
    report(VK_B, kPressed); // dropped, but the next delay counts from it
    clock.advance(15);
    report(VK_B, kReleased);
    EXPECT_EQ(EventsOf(current()), (std::vector<Ev>{Key(VK_B, 0, 250), Key(VK_B, 1, 15)}));
}

TEST_F(MacroPage, TheTickWrapsWithoutANegativeDelay)
{
    // The press after the wrap must still record the 300 ms since Start, not a negative delay.
    clock.advance(0xFFFFFFFFull - 1000 - 99); // 100 ms before the 32-bit tick wraps
    open({Saved(16, "Keys", {})});
    QTest::mouseClick(page->recordDelay(), Qt::LeftButton);
    click(IDC_START_RECORD);
    clock.advance(300);
    report(VK_A, kPressed);
    EXPECT_EQ(EventsOf(current()), (std::vector<Ev>{Key(VK_A, 0, 300)}));
}

TEST_F(MacroPage, StartRecordEmptiesTheMacroAndLocksTheOptionsTheMenuKeepsBoth)
{
    open({Saved(16, "Keys", {Key(VK_A, 0), Key(VK_A, 1)})});
    // Start empties the macro, swaps Start for Stop, locks both option boxes and points the hook
    // at the page. Stop undoes each.
    click(IDC_START_RECORD);
    EXPECT_TRUE(current()->events.empty());
    EXPECT_TRUE(page->button(IDC_START_RECORD)->isHidden());
    EXPECT_FALSE(page->button(IDC_STOP_RECORD)->isHidden());
    EXPECT_FALSE(page->recordDelay()->isEnabled());
    EXPECT_FALSE(page->recordHold()->isEnabled());
    EXPECT_EQ(hook->target(), page);
    click(IDC_STOP_RECORD);
    EXPECT_FALSE(page->recording());
    EXPECT_TRUE(page->recordDelay()->isEnabled());
    EXPECT_EQ(hook->target(), nullptr);
    EXPECT_FALSE(page->button(IDC_START_RECORD)->isHidden());

    // Record After from the menu keeps the existing event and leaves both option boxes enabled.
    current()->AddEvent(kEventKey, VK_B, 0, 0, 0);
    events()->OnMenuCommand(MENU_RECORD_AFTER);
    ASSERT_TRUE(page->recording());
    EXPECT_EQ(current()->events.size(), 1u);
    EXPECT_TRUE(page->recordDelay()->isEnabled());
    EXPECT_TRUE(page->recordHold()->isEnabled());
}

TEST_F(MacroPage, RecordingBeforeTheFirstEventInsertsAtTheTopInOrder)
{
    const std::vector<Ev> two{Key('1', 0), Key('1', 1)};
    for (const bool firstSelected : {true, false}) {
        // Each pass starts from a fresh library and page. The host reset at the end removes this
        // page before the next open.
        library = MacroLibrary();
        open({Saved(16, "Keys", two)});
        if (firstSelected)
            selectEvent(0);
        else
            clearSelection();
        // Whether event 0 is selected or nothing is, recording goes above the first event, keeping
        // the typed order.
        events()->OnMenuCommand(MENU_RECORD_BEFORE);
        ASSERT_TRUE(page->recording());
        type(VK_A);
        type(VK_B);
        std::vector<Ev> want{Key(VK_A, 0), Key(VK_A, 1), Key(VK_B, 0), Key(VK_B, 1)};
        want.insert(want.end(), two.begin(), two.end());
        EXPECT_EQ(EventsOf(current()), want) << firstSelected;
        click(IDC_STOP_RECORD);
        host.reset();
    }
}

TEST_F(MacroPage, ARepeatOfTheLastReportIsDroppedEvenInTheNextRecording)
{
    open({Saved(16, "Keys", {})});
    click(IDC_START_RECORD);
    // The first recording ends on A's release. The same release, reported first in the next
    // recording, counts as a repeat and is dropped, while the press after it is kept.
    type(VK_A);
    click(IDC_STOP_RECORD);
    click(IDC_START_RECORD);
    report(VK_A, kReleased); // the same report that ended the last recording
    report(VK_A, kPressed);
    EXPECT_EQ(EventsOf(current()), (std::vector<Ev>{Key(VK_A, 0)}));
}

TEST_F(MacroPage, EnterWhileRecordingCommitsTheDelayEditorAndIsRecordedOtherKeysStopAtThePage)
{
    open({Saved(16, "Two", {Key(VK_A, 0), Key(VK_A, 1)})});
    // The delay editor holds 75 for event 0 when recording starts after that event.
    selectEvent(0);
    events()->OnMenuCommand(MENU_EDIT_DELAY);
    QTest::keyClicks(events()->delayEditor(), "75");
    events()->OnMenuCommand(MENU_RECORD_AFTER);
    ASSERT_TRUE(page->recording());

    // The Enter commits 75 to event 0. The hook's press and release of Enter are recorded after
    // event 0, ahead of A's release.
    QTest::keyClick(events()->delayEditor(), Qt::Key_Return);
    type(VK_RETURN); // what the hook saw of that Enter
    EXPECT_FALSE(events()->delayEditorOpen());
    EXPECT_EQ(EventsOf(current()),
              (std::vector<Ev>{Key(VK_A, 0, 75), Key(VK_RETURN, 0), Key(VK_RETURN, 1), Key(VK_A, 1)}));

    // Keys typed into the page do not operate it: Space does not press Stop Record.
    page->button(IDC_STOP_RECORD)->setFocus();
    QTest::keyClick(page->button(IDC_STOP_RECORD), Qt::Key_Space);
    EXPECT_TRUE(page->recording());
    // No key typed while recording reached the host.
    EXPECT_TRUE(host->keys.empty());
}

TEST_F(MacroPage, TheApplicationsKeyHookRecordsKeysTypedIntoThePage)
{
    // Without the fake, keys typed into widgets go through the application's hook. The waiting
    // compare lets both keys' presses and releases arrive.
    hook.reset(); // the real hook
    open({Saved(16, "Keys", {})});
    click(IDC_START_RECORD);
    QTest::keyClick(page->button(IDC_STOP_RECORD), Qt::Key_A);
    QTest::keyClick(events(), Qt::Key_B);
    VELA_TRY_COMPARE(current()->events.size(), 4u);
    EXPECT_EQ(EventsOf(current()), (std::vector<Ev>{Key(VK_A, 0), Key(VK_A, 1), Key(VK_B, 0), Key(VK_B, 1)}));
    click(IDC_STOP_RECORD);
    // Stopping leaves the hook with no target.
    EXPECT_EQ(KeyHookTarget(), nullptr);
}

TEST_F(MacroPage, NewMacroDeleteAndTheMenuAreBlockedWhileRecording)
{
    open({Saved(16, "Keys", {Key(VK_A, 0)})});
    click(IDC_START_RECORD);
    // While recording, New Macro opens no name editor, Delete removes nothing, and a right click
    // opens no menu. After Stop the menu opens again and is hidden to end the test.
    click(IDC_NEW_MACRO);
    EXPECT_FALSE(list()->nameEditorOpen());
    page->OnDeleteMacro(); // would block on its pop-up if it opened one
    EXPECT_EQ(library.macros.size(), 1u);
    QTest::mouseClick(events(), Qt::RightButton, {}, QPoint(60, 60));
    EXPECT_FALSE(events()->contextMenu()->isVisible());
    click(IDC_STOP_RECORD);
    QTest::mouseClick(events(), Qt::RightButton, {}, QPoint(60, 60));
    EXPECT_TRUE(events()->contextMenu()->isVisible());
    events()->contextMenu()->HideMenu();
}

TEST_F(MacroPage, StartingCommitsTheNameEditorAndNewMacroSwitchesHoldOff)
{
    open({Saved(16, "Keys", {Key(VK_A, 0)})});
    ASSERT_TRUE(page->recordHold()->GetCheck());
    // New Macro unchecks Hold, even though the current macro holds only a press.
    click(IDC_NEW_MACRO);
    EXPECT_FALSE(page->recordHold()->GetCheck());
    QTest::keyClicks(list()->nameEditor(), "Fresh");
    // Start commits the name still being typed, so Fresh is created and made current before
    // recording goes into it.
    click(IDC_START_RECORD);
    EXPECT_FALSE(list()->nameEditorOpen());
    ASSERT_NE(current(), nullptr);
    EXPECT_EQ(current()->name, "Fresh");
    type(VK_A);
    EXPECT_EQ(current()->events.size(), 2u) << "recorded into the new macro";
}

TEST_F(MacroPage, DelayAndHoldExcludeEachOther)
{
    open();
    CNexCheckBox *delay = page->recordDelay(), *hold = page->recordHold();
    // Each step clicks one box and gives both states after it. Checking one box unchecks the
    // other, and a click on a checked box unchecks it.
    const struct {
        CNexCheckBox *clicked;
        bool delayAfter, holdAfter;
    } steps[] = {
        {delay, true, false}, {hold, false, true}, {delay, true, false},
        {delay, false, false}, {hold, false, true}, {hold, false, false},
    };
    for (const auto &s : steps) {
        QTest::mouseClick(s.clicked, Qt::LeftButton);
        EXPECT_EQ(delay->GetCheck(), s.delayAfter);
        EXPECT_EQ(hold->GetCheck(), s.holdAfter);
    }
}

TEST_F(MacroPage, AHookThatCannotBeInstalledIsShownAndStopRecordStillEndsTheRecording)
{
    // The fake refuses to install. Start reports the failure through the message dialog and still
    // enters recording, so Stop has to end a recording that has no hook.
    hook->refuse = true;
    open({Saved(16, "Keys", {})});
    click(IDC_START_RECORD);
    EXPECT_EQ(dialogs.messages(), QStringList{"KESTRA|start hook failed!"});
    EXPECT_TRUE(page->recording());
    EXPECT_FALSE(page->button(IDC_STOP_RECORD)->isHidden());
    click(IDC_STOP_RECORD);
    EXPECT_FALSE(page->recording());
    EXPECT_FALSE(page->button(IDC_START_RECORD)->isHidden());
}

} // namespace

// A tapped Escape is recorded like any key. Held long enough, it stops the recording, and the hold
// adds no events.
TEST_F(MacroPage, ATapOfEscapeIsRecordedAndASecondLongHoldStopsTheRecordingUnrecorded)
{
    constexpr int VK_ESCAPE = 0x1B;
    open({Saved(16, "Keys", {})});
    // Record Delay is on, so each delay below is the gap since the previous report.
    QTest::mouseClick(page->recordDelay(), Qt::LeftButton);
    click(IDC_START_RECORD);
    clock.advance(100);
    report(VK_ESCAPE, kPressed);
    clock.advance(200);
    report(VK_ESCAPE, kReleased);
    clock.advance(300);
    report(VK_A, kPressed);
    EXPECT_EQ(EventsOf(current()),
              (std::vector<Ev>{Key(VK_ESCAPE, 0, 100), Key(VK_ESCAPE, 1, 200), Key(VK_A, 0, 300)}))
        << "a short Escape is a key like any other, with its delays";
    report(VK_A, kReleased);
    ASSERT_TRUE(page->recording());

    // Held where the repeats come as release-press pairs: still one hold.
    report(VK_ESCAPE, kPressed);
    // Nine rounds of release and press span 900 ms. The press 100 ms later comes 1000 ms after the
    // hold began and stops the recording.
    for (int t = 0; t < 900; t += 100) {
        clock.advance(60);
        report(VK_ESCAPE, kReleased);
        clock.advance(40);
        report(VK_ESCAPE, kPressed);
    }
    EXPECT_TRUE(page->recording());
    clock.advance(100);
    report(VK_ESCAPE, kPressed);
    EXPECT_FALSE(page->recording()) << "a second of repeats stops";
    // Four events remain: Escape's press and release and A's press and release.
    EXPECT_EQ(current()->events.size(), 4u) << "the hold is not recorded";
    click(IDC_START_RECORD);
    ASSERT_TRUE(page->recording());
    // The A taps are cleared again, so the counts below see only what the Escape hold adds.
    current()->ClearEvents();
    type(VK_A);
    type(VK_A);
    current()->ClearEvents();

    // Held: the auto-repeat under a second records nothing, the one at a second stops.
    report(VK_ESCAPE, kPressed);
    clock.advance(500);
    report(VK_ESCAPE, kPressed);
    EXPECT_TRUE(page->recording());
    // This press comes kStopHoldMs after the first one, which ends the recording.
    clock.advance(CMacroSettingsDlg::kStopHoldMs - 500);
    report(VK_ESCAPE, kPressed);
    EXPECT_FALSE(page->recording()) << "a held Escape leaves the recording";
    EXPECT_EQ(current()->events.size(), 0u) << "the hold itself is not recorded";
    EXPECT_TRUE(page->button(IDC_START_RECORD)->isVisible());

    // Its repeats and release do not reach the window, which would hide.
    host->keys.clear();
    // After the stop, Escape keys reaching the page are kept from the host until kRepeatGapMs has
    // passed. The clock then moves past that gap, and the next Escape reaches the host.
    QTest::keyPress(page->button(IDC_START_RECORD), Qt::Key_Escape);
    QTest::keyRelease(page->button(IDC_START_RECORD), Qt::Key_Escape);
    EXPECT_TRUE(host->keys.empty());
    clock.advance(CMacroSettingsDlg::kRepeatGapMs + 1);
    QTest::keyClick(page->button(IDC_START_RECORD), Qt::Key_Escape);
    EXPECT_EQ(host->keys.size(), 1u) << "the next Escape is the window's again";

    // Without auto-repeat the release after a second stops it too.
    click(IDC_START_RECORD);
    // A press, then a release kStopHoldMs later with no repeats in between, also stops the
    // recording and records nothing.
    report(VK_ESCAPE, kPressed);
    clock.advance(CMacroSettingsDlg::kStopHoldMs);
    report(VK_ESCAPE, kReleased);
    EXPECT_FALSE(page->recording());
    EXPECT_TRUE(current()->events.empty());
}
