// The stand-alone viewer executable: the viewer program with the project
// image (RCDATA 104) and the viewer settings (RCDATA 106) in one resource
// section appended to it. No drawing types here.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class ProjectMgr;

constexpr int kViewerProgramResource = 162;
constexpr int kViewerProjectResource = 104;
constexpr int kViewerSettingsResource = 106;

// "HomePage=", "AppName=" and "OEMName=" lines, each ended by a line feed,
// followed by one NUL byte.
std::vector<uint8_t> viewerSettingsText(const char* homePage, const char* appName, const char* oemName);

// The project image the viewer carries: the project as it would be saved,
// without web-viewer users and device program passwords (the viewer needs
// neither). False with a reason when the image does not read back.
bool viewerProjectImage(ProjectMgr& project, std::vector<uint8_t>& out, std::string& error);

// Why writing the executable failed: the error dialog's caption and detail.
struct ViewerExeError {
  std::string caption;
  std::string detail;
};

// Writes the program bytes with the two resources as a new executable at
// path (mode 0755). A resource section the program bytes already carry is
// kept and extended, so the result holds exactly one. The file is written
// beside the target and renamed over it: on any failure an existing file
// stays as it was and nothing is left behind.
bool writeViewerExe(const std::string& path, const uint8_t* program, size_t programSize,
                    const std::vector<uint8_t>& image, const std::vector<uint8_t>& settings, ViewerExeError& error);

// The chosen name with ".exe" appended when it has no extension (the name
// stays within 255 characters).
std::string viewerExeName(const std::string& chosen);
