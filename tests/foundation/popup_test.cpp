#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>
#include <QWidget>

#include "foundation/ui/untPopUp.h"
#include "tests/support/temp_dir.h"

namespace {

// Lets events run until the condition holds or the time is up.
template <typename Condition>
bool waitFor(Condition condition, int ms = 5000) {
  QElapsedTimer timer;
  timer.start();
  while (!condition() && timer.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 20);
  return condition();
}

class PopUpTest : public ::testing::Test {
 protected:
  void TearDown() override {
    popup_testing::setDisplayTime(0);
    DefinirAbridorLink(nullptr);
  }

  QList<JanelaPopUp*> notices() { return owner.findChildren<JanelaPopUp*>("MSNPopUp"); }

  TempDir dir;
  QWidget owner;
};

TEST_F(PopUpTest, TwoNoticesStackWithoutOverlapAtTheScreenCorner) {
  std::string r1, r2;
  MostraPopUp(&owner, dir.file("zaltor.log"), "Zaltor", "", "Protocolo: 1 enviado com Sucesso!", r1);
  MostraPopUp(&owner, dir.file("zaltor.log"), "Zaltor", "", "Protocolo: 2 enviado com Sucesso!", r2);
  EXPECT_EQ(r1, "True");
  EXPECT_EQ(r2, "True");

  auto shown = notices();
  ASSERT_EQ(shown.size(), 2);
  JanelaPopUp* first = shown[0]->posicaoNaPilha() == 0 ? shown[0] : shown[1];
  JanelaPopUp* second = first == shown[0] ? shown[1] : shown[0];
  EXPECT_EQ(second->posicaoNaPilha(), 1);
  for (JanelaPopUp* n : {first, second}) {
    EXPECT_TRUE(n->isVisible());
    EXPECT_EQ(n->size(), QSize(180, 130));
    EXPECT_TRUE(n->windowFlags() & Qt::FramelessWindowHint);
  }

  // Both come to rest at the right edge, the second right above the first.
  QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  EXPECT_EQ(first->posicaoFinal().x() + 180 + JanelaPopUp::kMargem, area.right() + 1);
  EXPECT_EQ(first->posicaoFinal().y() + 130 + JanelaPopUp::kMargem, area.bottom() + 1);
  EXPECT_EQ(second->posicaoFinal().x(), first->posicaoFinal().x());
  EXPECT_EQ(second->posicaoFinal().y(), first->posicaoFinal().y() - 130 - JanelaPopUp::kMargem);
  EXPECT_TRUE(
      waitFor([&] { return first->pos() == first->posicaoFinal() && second->pos() == second->posicaoFinal(); }));
  EXPECT_FALSE(first->geometry().intersects(second->geometry()));
}

TEST_F(PopUpTest, NoticeDisappearsByItselfAndFreesItsPlace) {
  popup_testing::setDisplayTime(100);
  std::string r;
  MostraPopUp(&owner, dir.file("zaltor.log"), "Zaltor", "", "primeiro", r);
  ASSERT_EQ(notices().size(), 1);
  QPointer<JanelaPopUp> notice = notices()[0];
  ASSERT_TRUE(waitFor([&] { return notice.isNull(); }));

  popup_testing::setDisplayTime(0);
  MostraPopUp(&owner, dir.file("zaltor.log"), "Zaltor", "", "segundo", r);
  ASSERT_EQ(notices().size(), 1);
  EXPECT_EQ(notices()[0]->posicaoNaPilha(), 0);
}

TEST_F(PopUpTest, ClickOpensTheAddressOnlyWhenThereIsOne) {
  std::vector<std::string> opened;
  DefinirAbridorLink([&](const std::string& url) { opened.push_back(url); });
  std::string r;
  MostraPopUp(&owner, dir.file("zaltor.log"), "Zaltor", "https://zaltor.example/", "com link", r);
  MostraPopUp(&owner, dir.file("zaltor.log"), "Zaltor", "", "sem link", r);

  for (JanelaPopUp* notice : notices()) {
    QPointF at(90, 65);
    QMouseEvent press(QEvent::MouseButtonPress, at, notice->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, {});
    QMouseEvent release(QEvent::MouseButtonRelease, at, notice->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, {});
    QApplication::sendEvent(notice, &press);
    QApplication::sendEvent(notice, &release);
  }
  EXPECT_EQ(opened, std::vector<std::string>{"https://zaltor.example/"});
}

}  // namespace
