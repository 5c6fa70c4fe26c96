/*
 * Shows Qt's file, folder and message dialogs and hands back their answers in the forms the
 * callers expect. A chooser asks the answer queue first and opens a dialog only when nothing waits
 * there. Both file choosers send queued and picked paths alike through packChosenFiles, so the
 * buffer limit holds for either source, while the folder chooser writes to a string. The queue is
 * one object for the whole process, reached under its mutex; message boxes do not consult it.
 */
#include "platform/ui/uidialogs.h"

#include <QFileDialog>
#include <QMessageBox>
#include <cctype>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>

#include "platform/ui/ansitext.h"
#include "platform/ui/uiwindow.h"

namespace platform::ui {
namespace {

QString dialogText(const std::string& s) { return platform::ansiToQString(s); }

QStringList qtFilters(const char* filter) {
  QStringList out;
  for (const std::string& f : parseFileFilter(filter)) out << dialogText(f);
  return out;
}

bool sameIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    // std::tolower is undefined for negative values, which a plain char above 127 can be, hence
    // the casts.
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

// Most callers already name the patterns in the description ("Text Files
// (*.TXT)"); the chooser reads the patterns from the label's last
// parentheses, so they are given once: the description as it stands when
// it names the same patterns (the chooser matches without regard to case),
// else its parentheses hold the real patterns.
std::string filterLabel(const std::string& desc, const std::string& pats) {
  const size_t open = desc.rfind('(');
  // Without closing parentheses the patterns are appended: "Text" with "*.txt" gives "Text
  // (*.txt)".
  if (desc.empty() || desc.back() != ')' || open == std::string::npos) return desc + " (" + pats + ")";
  // The length leaves out both parentheses: in "Text (*.TXT)" open is 5 and the size 12, so 12 - 5
  // - 2 = 5 characters are compared, "*.TXT".
  if (sameIgnoringCase(desc.substr(open + 1, desc.size() - open - 2), pats)) return desc;
  return desc.substr(0, open) + "(" + pats + ")";
}

}  // namespace

// Walks the NUL-separated pairs until an empty description; a null filter gives an empty list. The
// caller must end the list with the extra NUL, as nothing else stops the walk.
std::vector<std::string> parseFileFilter(const char* filter) {
  std::vector<std::string> out;
  if (filter == nullptr) return out;
  const char* p = filter;
  while (*p != '\0') {
    std::string desc = p;
    p += desc.size() + 1;
    // A description without patterns ends the list and is dropped.
    if (*p == '\0') break;
    std::string pats = p;
    p += pats.size() + 1;
    // Qt separates the patterns of a name filter by spaces. This runs before filterLabel, so "Text
    // (*.txt;*.log)" no longer equals its patterns and is rebuilt as "Text (*.txt *.log)".
    for (char& c : pats) {
      if (c == ';') c = ' ';
    }
    out.push_back(filterLabel(desc, pats));
  }
  return out;
}

bool packChosenFiles(const std::vector<std::string>& paths, char* buf, size_t size) {
  if (paths.empty() || buf == nullptr || size == 0) return false;
  std::string packed;
  if (paths.size() == 1) {
    packed = paths[0];
    // The NUL counts towards the size: "/d/a.txt" has 8 characters and needs a buffer of 9 bytes.
    packed.push_back('\0');
  } else {
    // The folder comes from the first path alone, so all paths must lie in the same one.
    // "/d/a.txt" and "/d/b.txt" pack to "/d", "a.txt" and "b.txt", each with its NUL, plus the
    // closing NUL: 3 + 6 + 6 + 1 = 16 bytes.
    std::string dir = paths[0].substr(0, paths[0].find_last_of('/'));
    packed = dir;
    packed.push_back('\0');
    for (const std::string& p : paths) {
      packed += p.substr(p.find_last_of('/') + 1);
      packed.push_back('\0');
    }
    packed.push_back('\0');
  }
  // Checked before anything is copied, so an answer that does not fit leaves buf as it was.
  if (packed.size() > size) return false;
  std::memcpy(buf, packed.data(), packed.size());
  return true;
}

namespace {

struct QueuedAnswers {
  std::mutex lock;
  std::deque<std::optional<std::string>> answers;  // empty optional: cancel
};

QueuedAnswers& queued() {
  static QueuedAnswers q;
  return q;
}

// The oldest queued answer, when there is one.
bool takeQueued(std::optional<std::string>& answer) {
  // Testing for an answer and removing it happen under one lock, so two callers cannot take the
  // same one.
  QueuedAnswers& q = queued();
  std::lock_guard<std::mutex> hold(q.lock);
  if (q.answers.empty()) return false;
  answer = std::move(q.answers.front());
  q.answers.pop_front();
  return true;
}

}  // namespace

void queueChooserAnswer(const std::string& path) {
  std::lock_guard<std::mutex> hold(queued().lock);
  queued().answers.emplace_back(path);
}

void queueChooserCancel() {
  std::lock_guard<std::mutex> hold(queued().lock);
  queued().answers.emplace_back(std::nullopt);
}

size_t pendingChooserAnswers() {
  std::lock_guard<std::mutex> hold(queued().lock);
  return queued().answers.size();
}

void clearChooserAnswers() {
  std::lock_guard<std::mutex> hold(queued().lock);
  queued().answers.clear();
}

bool chooseOpenFile(UiWindow* owner, char* buf, size_t size, const char* filter, const char* initialDir,
                    bool multiple) {
  std::optional<std::string> answer;
  // The answer is used up even when it is a cancel or does not fit. It is packed as a single path,
  // whatever multiple says.
  if (takeQueued(answer)) return answer.has_value() && packChosenFiles({*answer}, buf, size);
  ensureApplication();
  QFileDialog dlg(owner, QString(), initialDir ? QString::fromLatin1(initialDir) : QString());
  dlg.setOption(QFileDialog::DontUseNativeDialog);
  dlg.setAcceptMode(QFileDialog::AcceptOpen);
  dlg.setFileMode(multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
  QStringList filters = qtFilters(filter);
  if (!filters.isEmpty()) dlg.setNameFilters(filters);
  // buf is input as well as output: its text on entry preselects a file, so it must hold a
  // terminated string, empty for no preselection.
  if (buf != nullptr && buf[0] != '\0') dlg.selectFile(QString::fromLatin1(buf));
  if (dlg.exec() != QDialog::Accepted) return false;
  std::vector<std::string> paths;
  for (const QString& f : dlg.selectedFiles()) paths.push_back(f.toLatin1().toStdString());
  return packChosenFiles(paths, buf, size);
}

bool chooseSaveFile(UiWindow* owner, char* buf, size_t size, const char* filter, const char* initialDir) {
  std::optional<std::string> answer;
  if (takeQueued(answer)) return answer.has_value() && packChosenFiles({*answer}, buf, size);
  ensureApplication();
  QFileDialog dlg(owner, QString(), initialDir ? QString::fromLatin1(initialDir) : QString());
  dlg.setOption(QFileDialog::DontUseNativeDialog);
  // No file mode is set, so QFileDialog keeps its default, AnyFile, and the name of a file that
  // does not exist yet is accepted.
  dlg.setAcceptMode(QFileDialog::AcceptSave);
  QStringList filters = qtFilters(filter);
  if (!filters.isEmpty()) dlg.setNameFilters(filters);
  if (buf != nullptr && buf[0] != '\0') dlg.selectFile(QString::fromLatin1(buf));
  if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return false;
  return packChosenFiles({dlg.selectedFiles().first().toLatin1().toStdString()}, buf, size);
}

bool chooseFolder(const char* title, const char* initialDir, std::string& path) {
  std::optional<std::string> answer;
  if (takeQueued(answer)) {
    // A cancel leaves the caller's path unchanged, here as in the dialog below.
    if (answer.has_value()) path = *answer;
    return answer.has_value();
  }
  ensureApplication();
  QFileDialog dlg(nullptr, platform::ansiToQString(title),
                  initialDir ? QString::fromLatin1(initialDir) : QString());
  dlg.setOption(QFileDialog::DontUseNativeDialog);
  dlg.setFileMode(QFileDialog::Directory);
  dlg.setOption(QFileDialog::ShowDirsOnly);
  if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return false;
  path = dlg.selectedFiles().first().toLatin1().toStdString();
  return true;
}

int messageBox(UiWindow* owner, const std::string& text, const std::string& caption, MsgIcon icon) {
  ensureApplication();
  QMessageBox box(owner);
  box.setWindowTitle(dialogText(caption));
  box.setText(dialogText(text));
  switch (icon) {
    case MsgIcon::Exclamation:
      box.setIcon(QMessageBox::Warning);
      break;
    case MsgIcon::Information:
      box.setIcon(QMessageBox::Information);
      break;
    case MsgIcon::Question:
      box.setIcon(QMessageBox::Question);
      break;
    case MsgIcon::Error:
      box.setIcon(QMessageBox::Critical);
      break;
    // MsgIcon::None ends here and the box stays without an icon.
    default:
      break;
  }
  box.setStandardButtons(QMessageBox::Ok);
  box.exec();
  // The result of exec is not used: closing the box by Escape returns 1 as well.
  return 1;
}

}  // namespace platform::ui
