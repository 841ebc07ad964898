// Message boxes on the desktop: the buttons and icon each style asks for,
// the button Enter and Escape end them with, texts in UTF-8 or in the
// earlier edition's Windows-1252 shown as the same letters, and texts too
// long for a label in a field that scrolls, the box inside the screen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTextEdit>
#include <QWindow>

#include <algorithm>
#include <memory>
#include <string>

#include "framework/presentation.h"
#include "framework/qt/qt_presentation.h"
#include "tests/desktop/desktop_support.h"

namespace {

using telvane::test::UiScript;

// Opens real message boxes through QtPresentation and examines them from within. MessageBox
// returns only when its box has ended, so each test first adds a UiScript step, which answers
// false while no painted box is up, then checks the box and presses the key that ends it. After
// that the test compares MessageBox's result with the button the key should have chosen. Short
// texts must sit in the box's label and long ones in a scrolling field, which ExpectLongBox checks
// for the tests that need it. Without a display the tests are skipped.
TEST(DesktopBoxTest, ButtonsIconsKeysAndTexts) {
  if (!telvane::test::NoDisplayReason().empty()) {
    GTEST_SKIP() << "no display: " << telvane::test::NoDisplayReason();
  }
  std::unique_ptr<QtPresentation> desktop = QtPresentation::Create();
  ASSERT_NE(desktop, nullptr);
  // In the first row the byte FC cannot occur in UTF-8, so the text is expected to be read as
  // Windows-1252, where FC is ü and 80 is €. In the second row C3 BC is well-formed UTF-8 and must
  // give a single ü. MB_DEFBUTTON2 moves what Enter chooses: IDCANCEL with OK and Cancel, IDRETRY
  // with Abort, Retry and Ignore. Escape in a box with only OK still gives IDOK.
  struct Case {
    UINT style;
    std::string text;  // as the program hands it over
    QString shown;     // as the box shows it
    int buttons;
    QMessageBox::Icon icon;
    Qt::Key key;  // Enter or Escape
    int result;
  } cases[] = {
      {MB_OK | MB_ICONEXCLAMATION, "M\xfcller, \x80 5", QStringLiteral(u"Müller, € 5"), 1,
       QMessageBox::Warning, Qt::Key_Return, IDOK},
      {MB_OK | MB_ICONSTOP, "M\xc3\xbcller", QStringLiteral(u"Müller"), 1, QMessageBox::Critical,
       Qt::Key_Escape, IDOK},
      {MB_OKCANCEL | MB_DEFBUTTON2, "two", QStringLiteral("two"), 2, QMessageBox::NoIcon,
       Qt::Key_Return, IDCANCEL},
      {MB_OKCANCEL, "escape", QStringLiteral("escape"), 2, QMessageBox::NoIcon, Qt::Key_Escape,
       IDCANCEL},
      {MB_YESNO | MB_ICONQUESTION, "yes?", QStringLiteral("yes?"), 2, QMessageBox::Question,
       Qt::Key_Return, IDYES},
      {MB_YESNOCANCEL | MB_DEFBUTTON3 | MB_ICONINFORMATION, "three", QStringLiteral("three"), 3,
       QMessageBox::Information, Qt::Key_Return, IDCANCEL},
      {MB_ABORTRETRYIGNORE | MB_DEFBUTTON2, "again", QStringLiteral("again"), 3,
       QMessageBox::NoIcon, Qt::Key_Return, IDRETRY},
      {MB_RETRYCANCEL, "<b>not markup</b>", QStringLiteral("<b>not markup</b>"), 2,
       QMessageBox::NoIcon, Qt::Key_Escape, IDCANCEL},
      // A name with a terminal's control sequence in it is shown, not obeyed.
      {MB_OK, "Ann\x1B[2J Lee\tx", QStringLiteral("Ann\\x1B[2J Lee\tx"), 1, QMessageBox::NoIcon,
       Qt::Key_Return, IDOK},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    UiScript script;
    // The step must be added before MessageBox is called, as the test's own code does not go on
    // until the box has ended. Its references to c and the other locals stay valid, since it runs
    // within the same pass of the loop.
    script.Add(
        [&] {
          auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
          // A widget has no window handle until its native window is made, and that window may not
          // be on the screen yet. Answering false leaves the box alone until it is.
          if (box == nullptr || box->windowHandle() == nullptr ||
              !box->windowHandle()->isExposed()) {
            return false;
          }
          EXPECT_EQ(box->windowTitle(), QStringLiteral("Personal Profile Conversion"));
          EXPECT_EQ(box->text(), c.shown);
          // Plain text is what keeps "<b>not markup</b>" on view with its tags; Qt's automatic
          // format could take it for rich text.
          EXPECT_EQ(box->textFormat(), Qt::PlainText);
          EXPECT_EQ(box->buttons().size(), c.buttons);
          EXPECT_EQ(box->icon(), c.icon);
          // The key goes to the box and not to a chosen button, so the result depends on which
          // button the box has made its default or its escape button.
          QTest::keyClick(box, c.key);
          return true;
        },
        "the box");
    EXPECT_EQ(desktop->MessageBox("Personal Profile Conversion", c.text, c.style), c.result);
    EXPECT_TRUE(script.Finished());
  }
}

// A message box whose text is too long for its label: the text in a field in
// the label's place, the whole box inside the screen.
struct LongBox {
  QMessageBox* box = nullptr;
  // Stays null unless the box holds exactly one text field, so test it before use.
  QTextEdit* field = nullptr;
};

// The box now up and painted, or nothing.
QMessageBox* ShownBox() {
  // Sizes and positions are settled only once the window is on the screen, so a box that is not
  // yet exposed counts as no box. The cast also gives null when there is no modal widget or it is
  // of another kind.
  auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
  if (box == nullptr || box->windowHandle() == nullptr || !box->windowHandle()->isExposed()) {
    return nullptr;
  }
  return box;
}

// Finds the text label by the object name Qt gives it inside a QMessageBox. The result is null if
// the box has no such label.
QLabel* TextLabel(const QMessageBox* box) {
  return box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
}

// Checks that `box` shows `shown` in a scrolling field inside the screen.
LongBox ExpectLongBox(QMessageBox* box, const QString& shown) {
  LongBox out{box, nullptr};
  // The available geometry leaves out space kept for panels and the like, and frameGeometry
  // includes the window's title bar and borders, so the whole window has to fit and not just its
  // contents.
  const QRect screen = box->screen()->availableGeometry();
  EXPECT_TRUE(screen.contains(box->frameGeometry()))
      << "the box " << box->frameGeometry().width() << "x" << box->frameGeometry().height()
      << " at " << box->frameGeometry().x() << "," << box->frameGeometry().y()
      << " is not inside the screen's " << screen.width() << "x" << screen.height();
  // The box's own text property must still hold the whole text, although the field is what shows
  // it.
  EXPECT_EQ(box->text(), shown);
  QLabel* label = TextLabel(box);
  EXPECT_TRUE(label == nullptr || !label->isVisible()) << "the label shows the long text too";
  const QList<QTextEdit*> fields = box->findChildren<QTextEdit*>();
  EXPECT_EQ(fields.size(), 1);
  // An EXPECT does not stop the function, and an ASSERT cannot be used in one that returns a
  // value. This return keeps fields[0] from being read out of an empty list.
  if (fields.size() != 1) return out;
  QTextEdit* field = fields[0];
  out.field = field;
  EXPECT_TRUE(field->isVisible());
  EXPECT_TRUE(box->rect().contains(field->geometry())) << "the field is cut off by the box";
  EXPECT_TRUE(field->isReadOnly());
  EXPECT_EQ(field->toPlainText(), shown);
  EXPECT_TRUE(field->textInteractionFlags() & Qt::TextSelectableByMouse);
  // Room for a good part of the text, not a slit.
  const QFontMetrics fm(field->font());
  // The least room allowed is ten lines in height and forty average characters in width, measured
  // in the field's own font so that the check holds at other font sizes.
  EXPECT_GE(field->viewport()->height(), 10 * fm.lineSpacing());
  EXPECT_GE(field->viewport()->width(), 40 * fm.averageCharWidth());
  // Lines wrap: nothing to scroll sideways.
  EXPECT_EQ(field->horizontalScrollBar()->maximum(), 0);
  // Scrolled to the end, the last line is in view.
  QScrollBar* bar = field->verticalScrollBar();
  // Events are processed after the scroll bar is moved so that the field has settled before the
  // position is read.
  bar->setValue(bar->maximum());
  QApplication::processEvents();
  // Asks which text lies 4 pixels in from the left and bottom edges of the visible area. Block
  // numbers start at 0: 500 lines end in block 499, while 60 lines that each end in a line break
  // leave an empty last block with number 60.
  const QTextCursor last = field->cursorForPosition(QPoint(4, field->viewport()->height() - 4));
  EXPECT_EQ(last.blockNumber(), field->document()->blockCount() - 1)
      << "the end of the text cannot be scrolled into view";
  // Back to the top, so that a screenshot taken afterwards shows the beginning of the text.
  bar->setValue(0);
  return out;
}

// Covers three ways to outgrow a label: many wide lines, one line that cannot wrap at a space, and
// many short lines. The first box is ended from its default button. The other two are ended by a
// key pressed inside the field, which must still reach the box from there.
TEST(DesktopBoxTest, LongTextsScrollInAFieldInsideTheScreen) {
  if (!telvane::test::NoDisplayReason().empty()) {
    GTEST_SKIP() << "no display: " << telvane::test::NoDisplayReason();
  }
  std::unique_ptr<QtPresentation> desktop = QtPresentation::Create();
  ASSERT_NE(desktop, nullptr);
  std::string lines;  // 500 lines of 200 characters, in words
  for (int i = 0; i < 500; ++i) {
    std::string line = "line " + std::to_string(i + 1) + ":";
    while (line.size() < 200) line += " word";
    line.resize(200);
    // The last line gets no line break, so the text has 500 lines and no empty one after them.
    lines += line + (i + 1 < 500 ? "\n" : "");
  }
  std::string unbroken(3000, 'x');  // one line, with no space to wrap at
  unbroken[0] = 'M';
  // FC cannot occur in UTF-8, so the whole text has to be read as Windows-1252. The box then shows
  // "Mü" and the remaining 2998 letters.
  unbroken[1] = '\xfc';  // Windows-1252, as the earlier edition stored names
  std::string many;      // many short lines
  for (int i = 0; i < 60; ++i) many += "  item " + std::to_string(i + 1) + "\n";
  struct Case {
    const char* what;
    UINT style;
    std::string text;
    QString shown;
    int buttons;
    QMessageBox::Icon icon;
    bool into_field;  // the key is pressed in the field (Tab to it, select all, copy)
    Qt::Key key;
    int result;
  } cases[] = {
      {"500 lines of 200 characters", MB_OK | MB_ICONEXCLAMATION, lines,
       QString::fromStdString(lines), 1, QMessageBox::Warning, false, Qt::Key_Return, IDOK},
      {"a line of 3000 characters", MB_OKCANCEL | MB_ICONSTOP, unbroken,
       QStringLiteral(u"Mü") + QString(2998, u'x'), 2, QMessageBox::Critical, true, Qt::Key_Escape,
       IDCANCEL},
      {"60 short lines", MB_YESNO | MB_DEFBUTTON2 | MB_ICONQUESTION, many,
       QString::fromStdString(many), 2, QMessageBox::Question, true, Qt::Key_Return, IDNO},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UiScript script;
    script.Add(
        [&] {
          QMessageBox* box = ShownBox();
          if (box == nullptr) return false;
          const LongBox shown = ExpectLongBox(box, c.shown);
          EXPECT_EQ(box->windowTitle(), QStringLiteral("Personal Profile Conversion"));
          EXPECT_EQ(box->buttons().size(), c.buttons);
          EXPECT_EQ(box->icon(), c.icon);
          EXPECT_FALSE(box->iconPixmap().isNull());
          // The default button has the focus, as in a short box.
          EXPECT_EQ(QApplication::focusWidget(), box->defaultButton());
          if (c.into_field && shown.field != nullptr) {
            // Presses Tab until the field has the focus, at most once more than there are buttons:
            // three times for two buttons. The order in which Tab visits the widgets is therefore
            // left open.
            for (int i = 0; i <= c.buttons && QApplication::focusWidget() != shown.field; ++i) {
              QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            }
            EXPECT_EQ(QApplication::focusWidget(), shown.field) << "Tab does not reach the field";
            // Emptied first, so that text already on the clipboard cannot pass for the copy made
            // here.
            QApplication::clipboard()->clear();
            QTest::keyClick(shown.field, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(shown.field, Qt::Key_C, Qt::ControlModifier);
            EXPECT_EQ(QApplication::clipboard()->text(), c.shown) << "the text cannot be copied";
          }
          // After the Tab steps the focus is in the field, so the key shows that Enter or Escape
          // pressed there still ends the box. Otherwise the focus is on the default button, and
          // the box itself is used if nothing has the focus.
          QWidget* focus = QApplication::focusWidget();
          QTest::keyClick(focus != nullptr ? focus : box, c.key);
          return true;
        },
        "the long box");
    EXPECT_EQ(desktop->MessageBox("Personal Profile Conversion", c.text, c.style), c.result);
    EXPECT_TRUE(script.Finished());
  }
}

// Texts a label holds: the box as Qt's own box with the same text, icon and
// button is, in size and in where the text is.
TEST(DesktopBoxTest, ShortTextsKeepTheLabelAndTheSizeOfAPlainBox) {
  if (!telvane::test::NoDisplayReason().empty()) {
    GTEST_SKIP() << "no display: " << telvane::test::NoDisplayReason();
  }
  std::unique_ptr<QtPresentation> desktop = QtPresentation::Create();
  ASSERT_NE(desktop, nullptr);
  std::string twenty;  // as many lines as a label holds
  for (int i = 0; i < 20; ++i) twenty += "line " + std::to_string(i + 1) + (i < 19 ? "\n" : "");
  const std::string summary =
      "The conversion is complete: 30 persons converted, with 90 contacts, 240 conditions, 90 drug "
      "allergies, 180 medications and 150 vaccinations.\nThe report is in "
      "/home/me/calvendra/telvane-report.txt.";
  // From "/home" on there are 72 characters without a space, a long stretch that offers no space
  // to wrap at.
  const std::string path = "Cannot open /home/me/" + std::string(50, 'd') + "/profiles.qor";
  struct Case {
    const char* what;
    std::string text;
    UINT style;
    QMessageBox::Icon icon;
  } cases[] = {
      {"the notice",
       "Your profile contains some comments that are too long to display\nin the new Calvendra.  "
       "To view your comments, choose\n\"Print\" in the Personal Profile section.",
       MB_OK, QMessageBox::NoIcon},
      {"20 lines", twenty, MB_OK | MB_ICONINFORMATION, QMessageBox::Information},
      {"a summary of two lines", summary, MB_OK | MB_ICONINFORMATION, QMessageBox::Information},
      {"a long path", path, MB_OK | MB_ICONSTOP, QMessageBox::Critical},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UiScript script;
    script.Add(
        [&] {
          QMessageBox* box = ShownBox();
          if (box == nullptr) return false;
          EXPECT_TRUE(box->findChildren<QTextEdit*>().isEmpty()) << "a short text in a field";
          QLabel* label = TextLabel(box);
          EXPECT_TRUE(label != nullptr && label->isVisible());
          // The reference box is built while the tested one is still up, with the same title, icon
          // and text, so that any difference in size comes from how the tested box was made. The
          // text is left empty here and set after the plain format.
          QMessageBox plain(c.icon, box->windowTitle(), QString(), QMessageBox::NoButton);
          plain.setTextFormat(Qt::PlainText);
          plain.setText(QString::fromStdString(c.text));
          // The empty icon replaces one that the desktop's style may put on an OK button, which
          // could change the button's size and with it the box's.
          plain.addButton(QMessageBox::Ok)->setIcon(QIcon());
          plain.show();
          // Lets the reference box be laid out before its size and its label's position are read.
          QApplication::processEvents();
          EXPECT_EQ(box->size(), plain.size());
          if (label != nullptr && TextLabel(&plain) != nullptr) {
            EXPECT_EQ(label->geometry(), TextLabel(&plain)->geometry());
            EXPECT_EQ(label->text(), QString::fromStdString(c.text));
          }
          // Hidden before Return is pressed, so that the tested box is the only one of the two
          // still showing when it gets the key.
          plain.hide();
          QTest::keyClick(box, Qt::Key_Return);
          return true;
        },
        "the short box");
    EXPECT_EQ(desktop->MessageBox("Personal Profile Conversion", c.text, c.style), IDOK);
    EXPECT_TRUE(script.Finished());
  }
}

// The closing summary of a run that stored things differently, as a person
// sees it: saved as long_summary.png (and long_summary_framed.png).
std::string ClosingSummary() {
  // The list has 13 names, and higher person numbers start again from the front: person 13 gets
  // names[0], person 14 names[1]. "Łukasz" has a letter that Windows-1252 lacks, so the summary
  // can only be handed over as UTF-8.
  const char* names[] = {"Ann Lee",      "Mary O'Neill",    "Chiara Rossi",  "Łukasz Nowak",
                         "José Álvarez", "Li Wei",          "Tomasz Wójcik", "Ann Lee",
                         "Zoë Fischer",  "Ingrid Sørensen", "Peter Brandt",  "Sean Byrne",
                         "Bob Ray"};
  // Gives the wording for one kind of change. Callers pass a remainder of 6, so slots run from 0
  // to 5 and the default branch is slot 5. The person matters in slot 0 alone, where person 12
  // gets the full contact list and the others a shortened name.
  const auto item = [](int slot, int person) -> std::string {
    switch (slot) {
      case 0:
        return person == 12
                   ? "PPCorePHTable: the list was full: 46 of 47 contacts stored, 1 left out"
                   : "PPCoreMHTable.PPMHName: cut from 52 to 40 characters, all the store's "
                     "field holds";
      case 1:
        return "PPCoreCHTable.PPCHStartDate: the date \"30.11.1952\" could not be read and was stored "
               "as no date";
      case 2:
        return "PPCoreVHTable.PPVHDate: the zero date 1899-12-30 (a time of day without a date) was "
               "stored as no date";
      case 3:
        return "PPCorePHTable.PPPHName: cut from 40 to 25 characters, all the store's field holds";
      case 4:
        return "PPCorePHTable.PPPHType: the contact type \"Dentist\" is none of \"Medical "
               "Practitioner\", \"Emergency Contact\" and \"Insurance Info\"; stored as a medical "
               "practitioner";
      default:
        return "PPCorePITable.PPPIAddress1: the text behind a NUL byte (12 more characters) was not "
               "stored";
    }
  };
  std::string text =
      "The conversion is complete, but not everything was stored as it was read: 30 persons "
      "converted, with 90 contacts, 240 conditions, 90 drug allergies, 180 medications and 150 "
      "vaccinations.\n"
      "37 things were stored differently from the source or left out:\n"
      "  PPCoreDATable.PPNum: 2 rows with the key 99, which no person has, were not converted\n"
      "  PPCoreVHTable.PPNum: 1 row without a key, so of no person, was not converted\n";
  // The items must add up to the 37 the heading names: 30 persons with one line each, a second
  // line for persons 3, 9, 15, 21 and 27, and the two lines about rows without a person. Change
  // the loop and the heading together.
  for (int person = 1; person <= 30; ++person) {
    const std::string who = "  person " + std::to_string(person) + " " +
                            names[person < 13 ? person : person % 13] + ", ";
    text += who + item(person % 6, person) + "\n";
    // The remainder is 3 here, so the second line is always slot 4, the unknown contact type.
    if (person % 6 == 3) text += who + item((person + 1) % 6, person) + "\n";
  }
  text +=
      "For information:\n"
      "  person 9 Zoë Fischer, PPCoreCHTable.PPCHComment: a comment of 212 characters, more than "
      "the 127 the new Calvendra shows; stored whole (\"Print\" in the Personal Profile section "
      "shows it)\n"
      "Make room in the profile store (delete what is no longer needed in Calvendra), then enter "
      "the missing data there.\n"
      "The report is in /home/me/calvendra/telvane-report.txt.";
  return text;
}

TEST(DesktopBoxTest, TheClosingSummaryOfALargeSourceScrolls) {
  if (!telvane::test::NoDisplayReason().empty()) {
    GTEST_SKIP() << "no display: " << telvane::test::NoDisplayReason();
  }
  std::unique_ptr<QtPresentation> desktop = QtPresentation::Create();
  ASSERT_NE(desktop, nullptr);
  // Set before the box is opened, as the step below expects the box's background to have this
  // grey.
  desktop->SetDialogColors(RGB(192, 192, 192), RGB(0, 0, 0));  // as the program sets them
  const std::string text = ClosingSummary();
  // The counts, the heading, 37 items, "For information:" and its item, the
  // advice to make room, and the report's place.
  ASSERT_EQ(std::count(text.begin(), text.end(), '\n') + 1, 1 + 1 + 37 + 2 + 1 + 1);
  UiScript script;
  script.Add(
      [&] {
        QMessageBox* box = ShownBox();
        if (box == nullptr) return false;
        ExpectLongBox(box, QString::fromStdString(text));
        // qRgb includes full opacity, as QColor::rgb() does, so both sides are 0xFFC0C0C0. The RGB
        // value passed to SetDialogColors has no such part and would not compare equal.
        EXPECT_EQ(box->palette().color(QPalette::Window).rgb(), qRgb(192, 192, 192));
        // ExpectLongBox has just scrolled the field down and back, so pending repaints are handled
        // before the picture is taken.
        QApplication::processEvents();
        telvane::test::SaveWindowScreenshot(box, "long_summary");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        return true;
      },
      "the closing summary");
  EXPECT_EQ(desktop->MessageBox("Personal Profile Conversion", text, MB_OK | MB_ICONEXCLAMATION),
            IDOK);
  EXPECT_TRUE(script.Finished());
}

}  // namespace
