// Writing the viewer executable: the settings text, the project image
// without secrets, and the one-step replacement of the target file.
#include "QVAPPS/live/viewerexe.h"

#include <cstring>

#include "model/commdef.h"
#include "model/controllerdef.h"
#include "model/devicedef.h"
#include "model/project_file.h"
#include "model/project_mgr.h"
#include "platform/atomicfile.h"
#include "platform/resources.h"
#include "platform/ressection.h"

namespace {

// Produces the two resources a viewer program carries and writes the finished executable. The
// project image is made by saving the open project to memory and reading it back into a separate
// copy, so users and device passwords are removed from the copy while the open project keeps them.
// The writer then takes that image and the settings text as plain byte vectors, puts them into one
// resource section behind the program bytes and replaces the target file.
void clearDevicePasswords(ProjectData& data) {
  for (auto& controller : data.controllers) {
    for (int32_t c = 0; c < controller->commCount(); ++c) {
      CommDef* comm = controller->getCommAt(c);
      for (int32_t d = 0; comm != nullptr && d < comm->deviceCount(); ++d) {
        DeviceDef* device = comm->getDeviceAt(d);
        if (device != nullptr) device->setPassword("");
      }
    }
  }
}

}  // namespace

std::vector<uint8_t> viewerSettingsText(const char* homePage, const char* appName, const char* oemName) {
  std::string text;
  text += "HomePage=" + std::string(homePage) + "\n";
  text += "AppName=" + std::string(appName) + "\n";
  text += "OEMName=" + std::string(oemName) + "\n";
  std::vector<uint8_t> out(text.begin(), text.end());
  out.push_back(0);
  return out;
}

bool viewerProjectImage(ProjectMgr& project, std::vector<uint8_t>& out, std::string& error) {
  uint8_t* bytes = nullptr;
  int32_t length = 0;
  project.saveMemory(bytes, length);
  if (bytes == nullptr) {
    error = "out of memory";
    return false;
  }
  // Declared before data so that it is destroyed after it: projectFromMemory is handed its
  // address, and the copy must not outlive it.
  DetachedProjectParent owner;
  ProjectData data;
  const char* why = nullptr;
  const bool ok = projectFromMemory(bytes, length, data, &owner, &why);
  // The saved bytes belong to this function and are freed before ok is looked at, so the failure
  // path does not leak them.
  delete[] bytes;
  if (!ok) {
    error = why != nullptr ? why : "the project image does not read back";
    return false;
  }
  data.users.clear();
  clearDevicePasswords(data);
  bytes = nullptr;
  projectToMemory(bytes, length, data);
  for (auto& c : data.controllers) c->setListener(nullptr);
  if (bytes == nullptr) {
    error = "out of memory";
    return false;
  }
  out.assign(bytes, bytes + length);
  delete[] bytes;
  return true;
}

bool writeViewerExe(const std::string& path, const uint8_t* program, size_t programSize,
                    const std::vector<uint8_t>& image, const std::vector<uint8_t>& settings, ViewerExeError& error) {
  // A program that already carries a section keeps its resources in the new one.
  std::vector<platform::ResSectionData> resources;
  uint64_t imageSize = programSize;
  platform::ResSection own;
  if (platform::parseResSection(program, programSize, own)) {
    // Only the bytes before the old section count as program. The sink below writes just that
    // many, which drops the old section instead of leaving it in front of the new one.
    imageSize = own.imageSize;
    for (const platform::ResSectionItem& item : own.items) {
      // An earlier project or settings resource is left out here because fresh ones are added
      // after the loop; keeping it would give two items with the same id.
      if (item.type == platform::kResRCData &&
          (item.id == kViewerProjectResource || item.id == kViewerSettingsResource))
        continue;
      const uint8_t* b = own.bytesOf(item);
      resources.push_back({item.type, item.id, std::vector<uint8_t>(b, b + item.size)});
    }
  }
  resources.push_back({platform::kResRCData, kViewerProjectResource, image});
  resources.push_back({platform::kResRCData, kViewerSettingsResource, settings});
  const std::vector<uint8_t> section = platform::buildResSection(resources, imageSize);
  platform::ReplaceStatus st = platform::replaceFileWith(
      path,
      [&](platform::FileSink& sink) {
        return sink.write(program, static_cast<size_t>(imageSize)) && sink.write(section.data(), section.size());
      },
      0755);
  if (st.ok()) return true;
  // When the file could not even be created the path alone is the detail; a later step adds the
  // status text.
  if (st.step == platform::ReplaceStep::kCreate) {
    error = {"FileOpen Error", path};
  } else {
    error = {"ResourceUpdate Error", path + ": " + st.text()};
  }
  return false;
}

std::string viewerExeName(const std::string& chosen) {
  const size_t slash = chosen.find_last_of('/');
  const size_t dot = chosen.find_last_of('.');
  // The dot must lie in the last path part and not be its first character: "/a.b/page" and
  // "/a/.page" both count as having no extension and get ".exe".
  const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
  if (hasExtension) return chosen;
  std::string name = chosen + ".exe";
  // The limit applies to the whole string, path included: 251 characters grow to 255 and pass,
  // while 252 would make 256, so the choice is returned unchanged.
  return name.size() > 255 ? chosen : name;
}
