/*
 * Carries a message from a printf-style call to the window's text and a log file. log() formats it
 * and passes it to logText(), which in UploadLog leads to append(): a sink shapes the line, the
 * line joins the window text and the hook shows the result. The sink is the file logger when there
 * is one, otherwise a formatter that outputs nothing. A file logger that fails goes silent while
 * the window log carries on.
 */
#include "fieldcore/uploadlog.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdarg>
#include <cstring>

#include "platform/datadir.h"
#include "platform/systime.h"
#include "qvtoolslib/clock.h"
#include "qvtoolslib/textutil.h"

void AppMsgLogger::log(int level, const char* format, ...) {
  char message[2048];
  va_list args;
  va_start(args, format);
  vformatToBuffer(message, sizeof message, format, args);
  va_end(args);
  logText(level, message);
}

AppFileLogger::AppFileLogger(std::string folder, std::string program, std::string name)
    : folder_(std::move(folder)), program_(std::move(program)), name_(std::move(name)) {}

AppFileLogger::~AppFileLogger() {
  if (file_ != nullptr) std::fclose(file_);
}

std::string logFileName(const std::string& folder, const std::string& program, int day, int month, int year,
                        int number, const std::string& name) {
  char date[16];
  // Day, month and two-digit year: 5 March 2024 becomes "050324". The folder is joined as it
  // stands, so it must end in a slash.
  formatToBuffer(date, sizeof date, "%02d%02d%02d", day, month, year - 2000);
  return folder + program + "_" + date + "_" + std::to_string(number) + "_" + name + ".txt";
}

bool AppFileLogger::open() {
  if (!platform::makeFolders(folder_)) {
    std::fprintf(stderr, "%s: %s\n", folder_.c_str(), std::strerror(errno));
    return false;
  }
  SYSTEMTIME now;
  platform::fileTimeToSystemTime(theClock().UtcNow(), now);
  struct stat st;
  std::string path;
  for (int n = 0;; ++n) {
    path = logFileName(folder_, program_, now.wDay, now.wMonth, now.wYear, n, name_);
    // The name must be free, because opening with "wb" would empty an existing file. Any failure
    // of stat() ends the search, and fopen() then reports a folder that cannot be used.
    if (::stat(path.c_str(), &st) != 0) break;
  }
  file_ = std::fopen(path.c_str(), "wb");
  if (file_ == nullptr) {
    std::fprintf(stderr, "%s: %s\n", path.c_str(), std::strerror(errno));
    return false;
  }
  path_ = path;
  return true;
}

void AppFileLogger::write(const char* text) {
  if (broken_) return;
  if (file_ == nullptr && !open()) {
    broken_ = true;
    return;
  }
  const std::string line = std::string(text != nullptr ? text : "") + "\r\n";
  // Flushing after each line hands it to the system at once, so it outlives a crash of the
  // program, and a write error shows up here and not at closing.
  if (std::fwrite(line.data(), 1, line.size(), file_) != line.size() || std::fflush(file_) != 0) {
    std::fprintf(stderr, "%s: %s\n", path_.c_str(), std::strerror(errno));
    std::fclose(file_);
    file_ = nullptr;
    broken_ = true;
  }
}

AppFileLogger* newAppFileLogger(const char* name) {
  return new AppFileLogger(platform::dataFolder() + "LOGS/", platform::programName(), name);
}

void appendWindowLog(std::string& log, const std::string& line, size_t limit) {
  // The step is the new line's length, so an old line may be cut in its middle. With limit 10, a
  // log of 8 and a line of 4, one step leaves 4 and the line fits. An empty line steps by 1, since
  // a step of 0 would never end the loop.
  const size_t drop = line.empty() ? 1 : line.size();
  while (!log.empty() && log.size() + line.size() > limit) log.erase(0, std::min(drop, log.size()));
  log += line;
  log += "\r\n";
}

std::string UploadLog::append(int level, const char* message) {
  AppMsgLog& sink = file_ ? static_cast<AppMsgLog&>(*file_) : formatter_;
  const char* formatted = sink.Log(level, "", "%s", message);
  std::string line = formatted != nullptr ? formatted : message;
  appendWindowLog(text_, line, limit_);
  if (show_) show_(text_);
  return line;
}

void UploadLog::beginRun(AppFileLogger* sink) {
  text_.clear();
  // Takes ownership of the sink; the previous one is deleted, which closes its file.
  file_.reset(sink);
  if (show_) show_(text_);
}

void UploadLog::beginCommand(const std::function<AppFileLogger*()>& makeSink) {
  text_.clear();
  // An existing sink is kept, so later commands go on in the same file, whereas beginRun()
  // replaces it.
  if (!file_ && makeSink) file_.reset(makeSink());
  if (show_) show_(text_);
}
