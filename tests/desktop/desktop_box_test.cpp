// Message boxes on the desktop: the buttons and icon each style asks for,
// the button Enter and Escape end them with, and texts in UTF-8 or in the
// earlier edition's Windows-1252 shown as the same letters.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QWindow>

#include <memory>
#include <string>

#include "platform/presentation.h"
#include "platform/qt/qt_presentation.h"
#include "tests/desktop/desktop_support.h"

namespace {

using telvane::test::UiScript;

TEST(DesktopBoxTest, ButtonsIconsKeysAndTexts) {
  if (!telvane::test::NoDisplayReason().empty()) {
    GTEST_SKIP() << "no display: " << telvane::test::NoDisplayReason();
  }
  std::unique_ptr<QtPresentation> desktop = QtPresentation::Create();
  ASSERT_NE(desktop, nullptr);
  struct Case {
    UINT style;
    std::string text;   // as the program hands it over
    QString shown;      // as the box shows it
    int buttons;
    QMessageBox::Icon icon;
    Qt::Key key;        // Enter or Escape
    int result;
  } cases[] = {
      {MB_OK | MB_ICONEXCLAMATION, "M\xfcller, \x80 5", QStringLiteral(u"Müller, € 5"), 1,
       QMessageBox::Warning, Qt::Key_Return, IDOK},
      {MB_OK | MB_ICONSTOP, "M\xc3\xbcller", QStringLiteral(u"Müller"), 1,
       QMessageBox::Critical, Qt::Key_Escape, IDOK},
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
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    UiScript script;
    script.Add([&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (box == nullptr || box->windowHandle() == nullptr || !box->windowHandle()->isExposed()) {
        return false;
      }
      EXPECT_EQ(box->windowTitle(), QStringLiteral("Personal Profile Conversion"));
      EXPECT_EQ(box->text(), c.shown);
      EXPECT_EQ(box->textFormat(), Qt::PlainText);
      EXPECT_EQ(box->buttons().size(), c.buttons);
      EXPECT_EQ(box->icon(), c.icon);
      QTest::keyClick(box, c.key);
      return true;
    }, "the box");
    EXPECT_EQ(desktop->MessageBox("Personal Profile Conversion", c.text, c.style), c.result);
    EXPECT_TRUE(script.Finished());
  }
}

}  // namespace
