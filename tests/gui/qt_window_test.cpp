/*
 * Exercises the Qt back end of the window system offscreen, on real widgets and Qt's own event
 * loop. The fixture builds one UI context, message loop and window system per test, and each test
 * creates demo windows over them. Input goes in either through the paint manager's HandleInput or
 * as Qt events sent to the frame widget. Results are read back from controls, from recorded
 * notifications, from painted pixels or from Qt's own state. Tests without the fixture cover key
 * translation, file filter text, the open-file dialog's modal run and private font loading.
 */
#include "platform/ui/qt/qt_window_system.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QFileDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QMenu>
#include <QTimer>
#include <QToolTip>
#include <memory>

#include "platform/loop/qt/qt_message_loop.h"
#include "platform/ui/controls/combo.h"
#include "platform/ui/controls/edit.h"
#include "platform/ui/modal_run.h"
#include "platform/ui/qt/qt_combo_popup.h"
#include "platform/ui/qt/qt_file_dialogs.h"
#include "platform/ui/qt/qt_fonts.h"
#include "platform/ui/qt/qt_input.h"
#include "platform/ui/qt/qt_menu.h"
#include "platform/ui/qt/qt_tray_icon.h"
#include "platform/ui/qt/qt_window_frame.h"
#include "tests/gui/gui_support.h"
#include "tests/support/profile_test_files.h"

namespace halvorn::ui::gui_test {
namespace {

// A user-range message id. ModalDemo answers it by closing with result 5, so ShowModal is expected
// to return 5.
constexpr uint32_t kCloseWith5 = window_message::kUser + 1;

// A demo window that, on kCloseWith5, records whether it had a frame and was modal at that moment
// and then closes with 5. Every other message goes on to DemoWindow.
class ModalDemo : public DemoWindow {
public:
    using DemoWindow::DemoWindow;
    intptr_t HandleCustomMessage(uint32_t message, uintptr_t wParam, intptr_t lParam,
                                 bool& handled) override {
        if (message == kCloseWith5) {
            // Read before Close, so the flag reflects the state inside the nested run and not the
            // state after closing.
            modalDuringRun = Frame() != nullptr && IsModal();
            Close(5);
            // Tells the dispatcher the message was consumed; the base handler is not consulted.
            handled = true;
            return 0;
        }
        return DemoWindow::HandleCustomMessage(message, wParam, lParam, handled);
    }
    bool modalDuringRun = false;
};

// Offscreen: real widgets, painting and Qt's own event loop, no display.
class QtWindowTest : public ::testing::Test {
protected:
    QtWindowTest() {
        // App() runs in the body, after the members are built. UseFixtureSkin then points the
        // shared context at the fixture skin that every test's layouts use.
        App();
        UseFixtureSkin(context_);
    }
    // Spin(20) lets events still pending, such as deferred widget deletions, run before the
    // members are destroyed.
    ~QtWindowTest() override { Spin(20); }

    QtFrameWidget* WidgetOf(const WindowImplBase& window) {
        // Reaches the Qt widget behind a window by casting its frame to QtWindowFrame, the frame
        // type these tests expect this window system to create.
        return static_cast<QtWindowFrame*>(window.Frame())->Widget();
    }
    // A press and a release at the control's centre, as the widget feeds them.
    void ClickOn(WindowImplBase& window, std::string_view name) {
        CControlUI* control = window.PaintManager().FindControl(name);
        ASSERT_NE(control, nullptr) << name;
        const Rect r = control->GetPos();
        // The centre in client coordinates. For example, a control at left 10 and top 20, 100 wide
        // and 30 high, is hit at (60, 35).
        const Point at{r.left + r.Width() / 2, r.top + r.Height() / 2};
        // The move comes before the press, so hover state is set just as it is with a real
        // pointer.
        for (auto kind :
             {HostInput::Kind::MouseMove, HostInput::Kind::ButtonDown, HostInput::Kind::ButtonUp}) {
            window.PaintManager().HandleInput({.kind = kind, .point = at});
        }
    }

    // Members are built top to bottom and destroyed in reverse, so the window system goes first,
    // then the loop, then the context.
    UiContext context_;
    loop::QtMessageLoop loop_;
    QtWindowSystem system_;
};

TEST_F(QtWindowTest, AWindowIsAFramelessWidgetOfTheLayoutsSizeThatPaintsTheTree) {
    DemoWindow window(context_, loop_, system_);
    // Right after Create, the frame widget is frameless, has the layout's size and title, and is
    // still hidden.
    ASSERT_TRUE(window.Create(nullptr, "Demo")) << window.CreateError();
    QtFrameWidget* widget = WidgetOf(window);
    ASSERT_NE(widget, nullptr);
    EXPECT_TRUE(widget->windowFlags() & Qt::FramelessWindowHint) << "the skin draws the caption";
    // 520 by 380 is the demo layout's size at the default scale.
    EXPECT_EQ(widget->size(), QSize(520, 380));
    EXPECT_EQ(widget->windowTitle(), QStringLiteral("Demo"));
    EXPECT_FALSE(widget->isVisible());

    window.ShowWindow();
    // Showing can take a turn of the event loop, so the test waits for it instead of checking at
    // once.
    ASSERT_TRUE(WaitUntil([&] { return widget->isVisible(); }));
    const QImage shot = widget->grab().toImage();
    EXPECT_EQ(shot.pixel(200, 10), 0xFF2D3E50u) << "the title bar's colour";
    EXPECT_EQ(shot.pixel(510, 370), 0xFFF4F6F8u) << "the root's colour";
    // The button's image (blue) is there, under its text.
    const Rect apply = window.PaintManager().FindControl("apply_btn")->GetPos();
    // Sampled 4 pixels inside the button's left edge at mid height. A blue channel above 150 shows
    // the image was drawn there.
    EXPECT_GT(qBlue(shot.pixel(apply.left + 4, apply.top + apply.Height() / 2)), 150);

    window.Close();
    // Close destroys the window without a loop turn, and its widget is already hidden by then.
    EXPECT_TRUE(window.IsDestroyed());
    EXPECT_FALSE(widget->isVisible());
}

TEST_F(QtWindowTest, ShowModalRunsANestedLoopUntilCloseOverItsOwner) {
    DemoWindow owner(context_, loop_, system_);
    ASSERT_TRUE(owner.Create(nullptr, "owner"));
    owner.ShowWindow();
    ModalDemo dialog(context_, loop_, system_);
    ASSERT_TRUE(dialog.Create(&owner, "dialog"));
    // Giving the dialog an owner makes its widget a Qt child of the owner's widget.
    EXPECT_EQ(WidgetOf(dialog)->parentWidget(), WidgetOf(owner));

    // A fallback: if the posted message never arrives, the dialog closes itself with -99 after 10
    // seconds. The test then fails on the result instead of hanging.
    QTimer safety;
    safety.setSingleShot(true);
    QObject::connect(&safety, &QTimer::timeout, [&] { dialog.Close(-99); });
    safety.start(10000);
    ASSERT_TRUE(dialog.PostMessage(kCloseWith5));  // the loop's post reaches the nested loop
    // ShowModal blocks in a nested loop until the posted message closes the dialog, then returns
    // its close code.
    EXPECT_EQ(dialog.ShowModal(), 5);
    EXPECT_TRUE(dialog.modalDuringRun);
    EXPECT_TRUE(dialog.IsDestroyed());
    EXPECT_FALSE(owner.IsDestroyed());
    // Qt blocks every other window while a modal one is listed: the run's
    // end must take the dialog off that list, or the owner stays deaf.
    EXPECT_EQ(QGuiApplication::modalWindow(), nullptr);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// The mean lightness (0-255) of a widget as it paints itself.
int MeanLightness(QWidget& widget) {
    const QImage shot = widget.grab().toImage();
    long long sum = 0;
    for (int y = 0; y < shot.height(); ++y) {
        // QColor's HSL lightness is 0 to 255 per pixel. A 600 by 400 dialog sums to at most
        // 61,200,000.
        for (int x = 0; x < shot.width(); ++x) sum += QColor(shot.pixel(x, y)).lightness();
    }
    // A null image counts as fully light (255). A widget that could not be grabbed then fails the
    // under-80 checks instead of dividing by zero.
    return shot.isNull() ? 255 : static_cast<int>(sum / (shot.width() * shot.height()));
}

TEST_F(QtWindowTest, TheDesktopsOwnWidgetsWearTheDarkTheme) {
    // The file dialog, the tray menu and the tooltips are Qt's, not the skin's:
    // the program's window system dresses them as it starts.
    QtWindowSystem system;
    QFileDialog dialog;
    // A non-native dialog is a QWidget, so the test can grab it and measure it.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.resize(600, 400);
    dialog.show();
    ASSERT_TRUE(WaitUntil([&] { return dialog.isVisible(); }));
    // A mean under 80 of 255 means the widget is dark on average.
    EXPECT_LT(MeanLightness(dialog), 80);
    dialog.hide();

    QMenu menu;
    menu.addAction(QStringLiteral("About"));
    menu.addAction(QStringLiteral("Exit"));
    menu.popup(QPoint(100, 100));
    ASSERT_TRUE(WaitUntil([&] { return menu.isVisible(); }));
    EXPECT_LT(MeanLightness(menu), 80);
    menu.hide();

    // No tooltip is showing, so the tooltip palette is checked instead: a dark base and light
    // text.
    EXPECT_LT(QToolTip::palette().color(QPalette::ToolTipBase).lightness(), 80);
    EXPECT_GT(QToolTip::palette().color(QPalette::ToolTipText).lightness(), 160);
}

// A window scaled down for a small screen is not held at its layout's
// smallest size taken at the normal scale.
TEST_F(QtWindowTest, TheSmallestSizeFollowsTheScale) {
    DemoWindow window(context_, loop_, system_);
    ASSERT_TRUE(window.Create(nullptr, "Demo"));
    // At the default 96 DPI, a minimum of 520 by 380 becomes the widget's minimum size unchanged.
    window.PaintManager().SetMinInfo({520, 380});
    window.ResizeClient({520, 380});
    EXPECT_EQ(WidgetOf(window)->minimumSize(), QSize(520, 380));
    // Halving the DPI to 48 halves both the size and the minimum, to 260 by 190. The minimum is
    // not kept at its unscaled value.
    ASSERT_TRUE(context_.SetDpi(48));
    window.ResizeClient({520, 380});
    EXPECT_EQ(WidgetOf(window)->size(), QSize(260, 190));
    EXPECT_EQ(WidgetOf(window)->minimumSize(), QSize(260, 190));
    // Puts the shared context back to the default DPI.
    context_.SetDpi(96);
}

TEST_F(QtWindowTest, ClosingTheOwnerFirstLeavesTheChildInert) {
    auto owner = std::make_unique<DemoWindow>(context_, loop_, system_);
    ASSERT_TRUE(owner->Create(nullptr, "owner"));
    DemoWindow child(context_, loop_, system_);
    ASSERT_TRUE(child.Create(owner.get(), "child"));
    // Deleting the owner takes the child's Qt widget with it. The child object itself lives on, so
    // its later calls must not reach a widget.
    owner.reset();
    Spin(20);  // Qt deletes the child's widget with its parent
    child.ShowWindow();
    child.CenterWindow();
    // Show and centre do nothing visible on the orphaned child. Close still marks it destroyed.
    EXPECT_FALSE(child.IsVisible());
    child.Close();
    EXPECT_TRUE(child.IsDestroyed());
}

TEST_F(QtWindowTest, AMenuIsAQMenuWhoseChoiceReachesTheOwner) {
    DemoWindow window(context_, loop_, system_);
    ASSERT_TRUE(window.Create(nullptr, "Demo"));
    window.ShowWindow();
    // Clicking the demo's menu button makes the window create window.menu. Its QMenu is found as a
    // child of the frame widget with the object name "menu".
    ClickOn(window, "menu_btn");
    ASSERT_NE(window.menu, nullptr);
    QMenu* qmenu = WidgetOf(window)->findChild<QMenu*>(QStringLiteral("menu"));
    ASSERT_NE(qmenu, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return qmenu->isVisible(); }));
    QStringList texts;
    for (QAction* action : qmenu->actions()) {
        // Separators are written as "-", so the whole sequence can be compared in one check.
        texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
    }
    EXPECT_EQ(texts, (QStringList{"About", "-", "Exit"}));
    const Rect button = window.PaintManager().FindControl("menu_btn")->GetPos();
    // The menu's top-left corner is expected at the button's bottom-left corner, mapped to screen
    // coordinates.
    const Point corner = window.Frame()->ClientToScreen({button.left, button.bottom});
    EXPECT_EQ(qmenu->pos(), QPoint(corner.x, corner.y)) << "its top-left corner at the point";

    // Triggering the last action acts as the user's pick. The command reaches the window later,
    // hence the wait.
    qmenu->actions().back()->trigger();
    ASSERT_TRUE(WaitUntil([&] { return !window.chosen.empty(); }));
    EXPECT_EQ(window.chosen[0], (MenuCmd{"exit", "", "Exit", false}));
    EXPECT_FALSE(window.menu->IsShown());
}

TEST_F(QtWindowTest, AComboDropsDownAListWhosePickSelectsTheItem) {
    DemoWindow window(context_, loop_, system_);
    ASSERT_TRUE(window.Create(nullptr, "Demo"));
    window.ShowWindow();
    auto* combo = dynamic_cast<CComboUI*>(window.PaintManager().FindControl("light_combo"));
    ASSERT_NE(combo, nullptr);

    ClickOn(window, "light_combo");
    // The window system tracks the open combo popup, so the test can reach it without searching
    // widgets.
    QtComboPopup* popup = system_.ActivePopup();
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(combo->IsDroppedDown());
    // Four items with White last. Row 1 is highlighted because it is the combo's current
    // selection.
    ASSERT_EQ(popup->List()->count(), 4);
    EXPECT_EQ(popup->List()->item(3)->text(), QStringLiteral("White"));
    EXPECT_EQ(popup->List()->currentRow(), 1) << "the selected item is marked";
    const QRect list = popup->List()->geometry();
    const Point below =
        window.Frame()->ClientToScreen({combo->GetPos().left, combo->GetPos().bottom});
    EXPECT_EQ(list.topLeft(), QPoint(below.x, below.y)) << "under the combo";

    // Emitting itemClicked runs the pick at once, so the checks below need no wait. The pick sets
    // selection 2 (Blue), closes the popup and clears ActivePopup.
    emit popup->List()->itemClicked(popup->List()->item(2));
    EXPECT_EQ(combo->GetCurSel(), 2);
    EXPECT_EQ(combo->GetText(), "Blue");
    EXPECT_FALSE(combo->IsDroppedDown());
    EXPECT_EQ(system_.ActivePopup(), nullptr);
    // The last significant notification must be light_combo's itemselect with index 2.
    const std::vector<Seen> seen = SignificantOf(window.PaintManager().Recorded());
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), (Seen{"itemselect", "light_combo", 2}));

    // Dismissed without a pick: the combo is closed and keeps its item.
    ClickOn(window, "light_combo");
    ASSERT_NE(system_.ActivePopup(), nullptr);
    // Hiding the list without a click counts as a dismissal.
    system_.ActivePopup()->List()->hide();
    EXPECT_FALSE(combo->IsDroppedDown());
    EXPECT_EQ(combo->GetCurSel(), 2);
}

TEST_F(QtWindowTest, KeyEventsReachTheFocusedEditAsKeysAndCharacters) {
    DemoWindow window(context_, loop_, system_);
    ASSERT_TRUE(window.Create(nullptr, "Demo"));
    window.ShowWindow();
    // Clicking the edit gives it focus, and the key events below follow that focus.
    ClickOn(window, "name_edit");
    auto* edit = dynamic_cast<CEditUI*>(window.PaintManager().FindControl("name_edit"));
    ASSERT_NE(edit, nullptr);
    ASSERT_EQ(window.PaintManager().GetFocus(), edit);
    QtFrameWidget* widget = WidgetOf(window);
    auto press = [&](int key, const QString& text, Qt::KeyboardModifiers modifiers = {}) {
        QKeyEvent event(QEvent::KeyPress, key, modifiers, text);
        // sendEvent delivers the event straight to the frame widget and returns after it is
        // handled.
        QApplication::sendEvent(widget, &event);
    };
    // Trace: Shift+H types H, then i and x follow. Backspace removes x, and Control+A types
    // nothing. A key code of 0 whose text is é still types é, which leaves Hié.
    press(Qt::Key_H, "H", Qt::ShiftModifier);
    press(Qt::Key_I, "i");
    press(Qt::Key_X, "x");
    press(Qt::Key_Backspace, "\b");
    press(Qt::Key_A, "\x01", Qt::ControlModifier);  // no typing with Control
    press(0, QString::fromUtf8("é"));
    EXPECT_EQ(edit->GetText(), "Hié");
}

TEST(QtInput, KeyPressesBecomeKeyCodesAndTypedCharacters) {
    App();
    struct Case {
        int key;
        QString text;
        Qt::KeyboardModifiers modifiers;
        std::vector<std::pair<HostInput::Kind, uint32_t>> expected;  // key or character
    };
    using K = HostInput::Kind;
    // Each case lists the expected inputs in order. Printable text without Control adds a Char
    // after the KeyDown. Return, Backspace and Control+C give a KeyDown only, and so do keys with
    // no text. An unknown key with text gives a Char only.
    const Case cases[] = {
        {Qt::Key_A, "a", {}, {{K::KeyDown, 'A'}, {K::Char, 'a'}}},
        {Qt::Key_5, "%", Qt::ShiftModifier, {{K::KeyDown, '5'}, {K::Char, '%'}}},
        {Qt::Key_Return, "\r", {}, {{K::KeyDown, key::kReturn}}},
        {Qt::Key_Backspace, "\b", {}, {{K::KeyDown, key::kBackspace}}},
        {Qt::Key_Left, "", {}, {{K::KeyDown, key::kLeft}}},
        {Qt::Key_F4, "", Qt::AltModifier, {{K::KeyDown, 0x73}}},
        {Qt::Key_C, "\x03", Qt::ControlModifier, {{K::KeyDown, 'C'}}},
        {Qt::Key_unknown, QString::fromUtf8("ß"), {}, {{K::Char, U'ß'}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        const std::vector<HostInput> inputs =
            KeyPressInput(QKeyEvent(QEvent::KeyPress, c.key, c.modifiers, c.text));
        ASSERT_EQ(inputs.size(), c.expected.size());
        for (size_t i = 0; i < inputs.size(); ++i) {
            EXPECT_EQ(inputs[i].kind, c.expected[i].first);
            // Char entries are compared by their character, KeyDown entries by their key code.
            EXPECT_EQ(inputs[i].kind == K::Char ? inputs[i].character : inputs[i].key,
                      c.expected[i].second);
        }
    }
    // Shift+Tab with no text yields a single input that carries the Shift modifier.
    const auto shifted = KeyPressInput(QKeyEvent(QEvent::KeyPress, Qt::Key_Tab, Qt::ShiftModifier));
    ASSERT_EQ(shifted.size(), 1u);
    EXPECT_EQ(shifted[0].modifiers, modifier::kShift);
}

TEST(QtFileDialogs, FiltersAreWrittenTheWayQtReadsThem) {
    struct Case {
        FileFilter filter;
        const char* expected;
    };
    // A description that already shows its pattern in brackets is kept as it is. Otherwise the
    // patterns follow in brackets, joined by spaces, with a trailing ";" dropped. An empty pattern
    // becomes "*". In the third case "(*.shoot)" does not match "*.SHOOT", so a bracket is added.
    const Case cases[] = {
        {{"Profile Files(*.json)", "*.json;"}, "Profile Files(*.json)"},
        {{"Pictures", "*.png;*.jpg"}, "Pictures (*.png *.jpg)"},
        {{"Shoot Files(*.shoot)", "*.SHOOT"}, "Shoot Files(*.shoot) (*.SHOOT)"},
        {{"Anything", ""}, "Anything (*)"},
    };
    for (const Case& c : cases) EXPECT_EQ(QtFilterText(c.filter).toStdString(), c.expected);
    // Pipe-separated description and pattern pairs, each trimmed of spaces. The empty entries
    // after the final pipes yield no filter.
    EXPECT_EQ(ParseFilterList("(*.png) | *.png |(*.*)|*.*||"),
              (std::vector<FileFilter>{{"(*.png)", "*.png"}, {"(*.*)", "*.*"}}));
}

TEST(QtFileDialogs, AnOpenDialogIsAModalRun) {
    App();
    QtFileDialogs dialogs;
    bool activeWhileOpen = false;
    // Answers as the user would once the dialog shows: with a cancel.
    QTimer user;
    user.setInterval(10);
    QObject::connect(&user, &QTimer::timeout, [&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QFileDialog*>(widget);
            if (dialog == nullptr || !dialog->isVisible()) continue;
            activeWhileOpen = ModalRunScope::Active();
            user.stop();
            dialog->reject();
            return;
        }
    });
    user.start();
    // OpenFile blocks inside a modal run until the timer rejects the dialog, and a cancel yields
    // no value.
    EXPECT_FALSE(dialogs.OpenFile({}).has_value());
    EXPECT_TRUE(activeWhileOpen);
    // The modal run scope has ended by the time OpenFile returns.
    EXPECT_FALSE(ModalRunScope::Active());
}

TEST(QtFonts, PrivateFontsLoadAndMissingOnesAreSkipped) {
    App();
    test::TempDir folder;
    const std::filesystem::path dejavu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    // The test copies a system font, so it is skipped where that font is absent.
    if (!std::filesystem::exists(dejavu)) GTEST_SKIP() << "fonts-dejavu-core is not installed";
    std::filesystem::copy_file(dejavu, folder / "ui.ttf");
    test::WriteText(folder / "broken.ttf", "not a font");
    const std::vector<std::string> families =
        LoadPrivateFonts(folder.Path(), {"missing.ttf", "broken.ttf", "ui.ttf"});
    EXPECT_EQ(families, (std::vector<std::string>{"DejaVu Sans"}));
}

TEST_F(QtWindowTest, TrayClicksArePostedToTheOwner) {
    ModalDemo window(context_, loop_, system_);
    ASSERT_TRUE(window.Create(nullptr, "Demo"));
    // Records each message posted to its target id, in arrival order.
    struct Recorder : loop::MessageTarget {
        intptr_t HandleMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) override {
            seen.push_back({message, wParam, lParam});
            return 0;
        }
        std::vector<std::tuple<uint32_t, uintptr_t, intptr_t>> seen;
    } recorder;
    const loop::TargetId id = loop_.AddTarget(&recorder);
    // Binds the icon to the loop and the recorder's id. The test expects 1025 and 107 back as
    // message and wParam.
    QtTrayIcon icon(loop_, id,
                    {FixtureSkin() / "images" / "thumb.png", "Halvorn Device", 1025, 107});
    EXPECT_EQ(icon.ToolTip(), "Halvorn Device");
    // Three activations are emitted but only two messages are expected, because a middle click
    // posts nothing.
    emit icon.Icon().activated(QSystemTrayIcon::Trigger);
    emit icon.Icon().activated(QSystemTrayIcon::Context);
    emit icon.Icon().activated(QSystemTrayIcon::MiddleClick);
    ASSERT_TRUE(WaitUntil([&] { return recorder.seen.size() >= 2; }));
    // An extra spin gives any late third message time to arrive before the exact comparison.
    Spin(20);
    using Seen3 = std::tuple<uint32_t, uintptr_t, intptr_t>;
    EXPECT_EQ(recorder.seen, (std::vector<Seen3>{{1025, 107, 514}, {1025, 107, 517}}));
    loop_.RemoveTarget(id);
}

}  // namespace
}  // namespace halvorn::ui::gui_test
