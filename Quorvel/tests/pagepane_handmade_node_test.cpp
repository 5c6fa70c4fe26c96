// A network controller made by hand in the real main window, the way a new
// user makes one: Add Device(s) > "Network Controller", its name and port
// typed in the node pane, "Connect", a comm and a device under it, a new
// page with a numeric item on the device's Tint, then Run Mode. The
// controller never answers: the page says so beside its tool bar, as it
// does for the same controller in a project read from a file.
#include <QAbstractButton>
#include <QAction>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <QTreeWidget>
#include <sys/socket.h>

#include <atomic>
#include <string>

#include "QVAPPS/pagedlgs/pagedlgs_ids.h"
#include "QVAPPS/pageedit/paste/itempastebuffer.h"
#include "QVAPPS/pageedit/viewereditormain.h"
#include "Quorvel/nodepane/nodeident.h"
#include "Quorvel/nodepane/nodepane.h"
#include "Quorvel/nodepane/nodepane_ids.h"
#include "forms_src/form_toolbar.h"
#include "main_fixture.h"
#include "model/controllerdef.h"
#include "model/pagedef.h"
#include "model/pageitemdef.h"
#include "pagepane_fixture.h"
#include "runtime/factory/localrtfactory.h"
#include "testing/remote/relaypeer.h"
#include "testing/tcppeer.h"
#include "testing/forms/dialogwatch.h"
#include "testing/forms/formdriver.h"

namespace {

constexpr const char* kHmTimeout = "TCP Receive Timeout";

// The far end of a network controller that never answers: the
// identification names it, and every TCP connection is taken and read
// without a word back.
struct SilentController {
  std::atomic<int> connections{0};
  std::atomic<int> closed{0};
  TcpTestPeer tcp{[this](int fd) {
    ++connections;
    char bytes[4096];
    while (::recv(fd, bytes, sizeof bytes, 0) > 0) {
    }
    ++closed;
  }};
  IdResponder id{tcp.Port(), "Plant2", 130};
};

QListWidget* hmListOf(Form* f, int id) { return qobject_cast<QListWidget*>(widgetOf(f, id)); }

// Answers Add Comm with the line of that text.
void hmAnswerAddComm(const char* line) {
  whenShown(IDD_ADD_COMM, [=](Form* f) {
    QListWidget* list = hmListOf(f, IDC_ADD_LIST);
    ASSERT_NE(list, nullptr);
    const QList<QListWidgetItem*> found = list->findItems(QString::fromLatin1(line), Qt::MatchExactly);
    ASSERT_FALSE(found.isEmpty()) << line;
    list->setCurrentItem(found.first());
    press(f, IDC_ADD_ACCEPT);
  });
}

// Answers Add Device with the addresses typed, the type it starts on.
void hmAnswerAddDevice(const char* addresses) {
  whenShown(IDD_ADD_DEVICE, [=](Form* f) {
    auto* edit = qobject_cast<QLineEdit*>(widgetOf(f, IDC_ADD_ADDRESSES));
    ASSERT_NE(edit, nullptr);
    QTest::keyClicks(edit, addresses);
    press(f, IDC_ADD_ACCEPT);
  });
}

// Selects the tree node with the text in a dialog's tree, as a click does.
void hmClickTreeNode(Form* f, int id, const char* text) {
  auto* tree = qobject_cast<QTreeWidget*>(widgetOf(f, id));
  ASSERT_NE(tree, nullptr);
  const QList<QTreeWidgetItem*> found =
      tree->findItems(QString::fromLatin1(text), Qt::MatchExactly | Qt::MatchRecursive, 0);
  ASSERT_FALSE(found.isEmpty()) << text;
  for (QTreeWidgetItem* up = found.first()->parent(); up != nullptr; up = up->parent()) up->setExpanded(true);
  tree->scrollToItem(found.first());
  const QRect r = tree->visualItemRect(found.first());
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
}

// Clicks the row of a list view with the text.
void hmClickRow(Form* f, int id, const char* text) {
  auto* list = qobject_cast<QTreeWidget*>(widgetOf(f, id));
  ASSERT_NE(list, nullptr);
  const QList<QTreeWidgetItem*> found = list->findItems(QString::fromLatin1(text), Qt::MatchExactly, 0);
  ASSERT_FALSE(found.isEmpty()) << text;
  QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualItemRect(found.first()).center());
}

class HandMadeNode : public PagePaneBench {
 protected:
  void SetUp() override {
    Workbench::SetUp();
    // The program's runtimes: Plant2's is the remote one.
    setControllerRuntimeFactory(installControllerRuntimeFactory());
    startOnPages("");
  }
  void TearDown() override {
    setMainForm(nullptr);
    Workbench::TearDown();
    // A read left out ends at its time-out and lets its runtime, and so
    // its connection, go.
    EXPECT_TRUE(waitUntil([&] { return server.closed.load() == server.connections.load(); }, 20000));
    g_itemPasteBuffer = CountedPtr<ItemPasteBuffer>();
  }

  void command(int id) {
    QAction* action = menu(id);
    ASSERT_NE(action, nullptr) << id;
    action->trigger();
    QApplication::processEvents();
  }
  void selectNothing() {
    TreeLoc none;
    main->TreeSelect(IDC_PROJECT_TREE, none);
    QApplication::processEvents();
  }
  // Replaces an edit's text of the node pane key by key.
  void retype(ControllerDefIdent* ident, int id, const std::string& keys) {
    auto* edit = qobject_cast<QLineEdit*>(widgetOf(ident, id));
    ASSERT_NE(edit, nullptr);
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, QString::fromStdString(keys));
    QTest::keyClick(edit, Qt::Key_Return);
    QApplication::processEvents();
  }
  // The tool bar's buttons as a click delivers them: 1 "Run Mode", 4 "Numeric".
  void tool(int button) {
    auto* bar = dynamic_cast<FrmToolBarType*>(pane->Intl()->Wrapper(kPagePaneToolbar));
    ASSERT_NE(bar, nullptr);
    QAction* action = bar->ActionOf(kPagePaneToolbar + button);
    ASSERT_NE(action, nullptr);
    action->trigger();
    QApplication::processEvents();
  }

  // Builds Plant2 at port through the window's own commands and dialogs.
  void makeNodeByHand(int port) {
    command(ID_NEW_PROJECT);
    selectNothing();
    hmAnswerAddComm("Network Controller");
    command(ID_ADD_DEVICES);
    ASSERT_EQ(main->currentTreeCord().level, kTreeController);
    auto* editor = dynamic_cast<ControllerDefEditor*>(main->pane(kNodePane));
    ASSERT_NE(editor, nullptr);
    ControllerDefIdent* ident = editor->ident();
    retype(ident, IDC_NI_NAME, "Plant2");
    retype(ident, IDC_NI_PORT, std::to_string(port));
    qobject_cast<QAbstractButton*>(widgetOf(ident, IDC_NI_CONNECT))->click();
    QApplication::processEvents();
    node = theProject->controllerOfCord(DefCord::forController("Plant2"));
    ASSERT_NE(node, nullptr);

    hmAnswerAddComm("RS485");
    command(ID_ADD_DEVICES);
    ASSERT_EQ(main->currentTreeCord().level, kTreeComm);
    hmAnswerAddDevice("1");
    command(ID_ADD_DEVICES);
    ASSERT_EQ(main->currentTreeCord().level, kTreeDevice);
    device = theProject->deviceOfCord(main->currentTreeCord().cord);
    ASSERT_NE(device, nullptr);
  }
  // A new page "Plant" with a numeric item on the device's Tint.
  void drawPage() {
    select(main->tree()->findItem(TreeCord::forLevel(kTreeViewerPages)));
    QApplication::processEvents();
    whenShown(IDD_NEW_PAGE, [](Form* f) {
      auto* edit = qobject_cast<QLineEdit*>(widgetOf(f, IDC_PD_PAGE_NAME));
      ASSERT_NE(edit, nullptr);
      edit->selectAll();
      QTest::keyClicks(edit, "Plant");
      press(f, IDC_PD_OK);
    });
    command(ID_NEW_PAGE);
    ASSERT_NE(pane->Page(), nullptr);
    tool(4);
    QWidget* editor = widgetOf(pane, kPageEditorControlId);
    ASSERT_NE(editor, nullptr);
    const QPoint at(120, 80);
    QTest::mouseClick(editor, Qt::LeftButton, Qt::NoModifier, at);
    QApplication::processEvents();
    ASSERT_EQ(pane->Page()->itemCount(), 1);
    const std::string deviceNode = device->getDisplayName(emptyDefCord);
    whenShown(IDD_POINT_FINDER, [deviceNode](Form* f) {
      hmClickTreeNode(f, IDC_PD_TREE, deviceNode.c_str());
      hmClickRow(f, IDC_PD_LIST, "Tint");
      press(f, IDC_PD_OK);
    });
    QTest::mouseMove(editor, at + QPoint(5, 5));
    QTest::mouseDClick(editor, Qt::LeftButton, Qt::NoModifier, at + QPoint(5, 5));
    QApplication::processEvents();
    auto* item = dynamic_cast<PointItemDef*>(pane->Page()->getItemAt(0));
    ASSERT_NE(item, nullptr);
    ASSERT_STREQ(item->cord.blockName, "Tint");
    ASSERT_STREQ(item->cord.controllerName, "Plant2");
  }

  SilentController server;
  ControllerDef* node = nullptr;
  DeviceDef* device = nullptr;
};

// The read goes to the controller and ends at the link's time-out, as in
// a project read from a file (no question: the comm is not the matter).
TEST_F(HandMadeNode, RunModeNamesTheControllerThatNeverAnswers) {
  makeNodeByHand(server.tcp.Port());
  drawPage();
  const int before = server.connections.load();
  DialogWatch watch;
  tool(1);
  ASSERT_TRUE(pane->RunMode());
  // The pane's own timer drives the page; the runtime gives up on its own.
  EXPECT_TRUE(waitUntil([&] { return !pane->LinkLine().empty(); }, 30000));
  EXPECT_EQ(pane->LinkLine(), std::string("Controller Plant2: ") + kHmTimeout);
  // The line shows beside the tool bar, inside the pane.
  QWidget* line = widgetOf(pane, kPageLinkLine);
  ASSERT_NE(line, nullptr);
  EXPECT_TRUE(line->isVisible());
  const QRect inPane(line->mapTo(pane->Intl()->Window(), QPoint(0, 0)), line->size());
  EXPECT_TRUE(pane->Intl()->Window()->rect().contains(inPane))
      << inPane.x() << "," << inPane.y() << " " << inPane.width() << "x" << inPane.height() << " in "
      << pane->Intl()->Window()->width() << "x" << pane->Intl()->Window()->height();
  EXPECT_EQ(textOf(pane, kPageLinkLine), pane->LinkLine());
  EXPECT_TRUE(renderForm(pane, std::string(QV_DIALOG_PNG_DIR) + "/qvstudio/page_pane_handmade_node.png"));
  EXPECT_GT(server.connections.load(), before) << "the page's read reached the controller";
  EXPECT_TRUE(watch.seen().empty()) << watch.seen().front().caption;
}

}  // namespace
