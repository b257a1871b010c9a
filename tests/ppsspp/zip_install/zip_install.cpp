// PPSSPPZipInstall ZIP MEMSTICK: installs ZIP into the memory stick folder MEMSTICK with the
// emulator's own code, as its "install from ZIP" does: the zip's contents are told by the
// emulator's detection, and its game manager installs them. Prints what the detection found
// ("plugin" for a plug-in), then "installed" or why not; status 0 only when a plug-in was
// installed. Built with the emulator (scripts/build-ppsspp.sh), linked against its libraries.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <zip.h>

#include "Common/File/Path.h"
#include "Common/System/NativeApp.h"
#include "Common/System/Request.h"
#include "Common/System/System.h"
#include "Core/Config.h"
#include "Core/Loaders.h"
#include "Core/Util/GameManager.h"

// What the emulator's core asks of its front end; this program has none to offer.
std::string System_GetProperty(SystemProperty) { return ""; }
std::vector<std::string> System_GetPropertyStringVec(SystemProperty) { return {}; }
int64_t System_GetPropertyInt(SystemProperty) { return -1; }
float System_GetPropertyFloat(SystemProperty) { return -1; }
bool System_GetPropertyBool(SystemProperty) { return false; }
void System_Notify(SystemNotification) {}
void System_PostUIMessage(UIMessage, std::string_view) {}
void System_RunOnMainThread(std::function<void()>) {}
void System_AudioGetDebugStats(char* buffer, size_t size) {
    if (buffer != nullptr && size != 0) buffer[0] = 0;
}
void System_AudioClear() {}
void System_AudioPushSamples(const s32*, int, float) {}
std::vector<std::string> System_GetCameraDeviceList() { return {}; }
void NativeFrame(GraphicsContext*) {}
void NativeResized() {}
bool System_MakeRequest(SystemRequestType, int, const std::string&, const std::string&, int64_t, int64_t) { return false; }
void System_LaunchUrl(LaunchUrlType, std::string_view) {}
void System_InputBoxGetString(const std::string&, const std::string&, std::function<void(bool, const std::string&)> done) {
    done(false, "");
}
void System_AskForPermission(SystemPermission) {}
PermissionStatus System_GetPermissionStatus(SystemPermission) { return PERMISSION_STATUS_GRANTED; }
bool NativeSaveSecret(std::string_view, std::string_view) { return false; }
std::string NativeLoadSecret(std::string_view) { return ""; }

int main(int argc, char** argv) {
    if (argc != 3) {
        std::printf("usage: PPSSPPZipInstall ZIP MEMSTICK\n");
        return 2;
    }
    // The emulator's file calls take the absolute paths its front ends give them.
    const Path archive(std::filesystem::absolute(argv[1]).string());
    int error = 0;
    zip_t* opened = zip_open(archive.c_str(), ZIP_RDONLY, &error);
    if (opened == nullptr) {
        std::printf("not a zip archive\n");
        return 1;
    }
    ZipFileInfo info;
    DetectZipFileContents(opened, &info);
    zip_close(opened);
    if (info.contents != ZipFileContents::PRX_PLUGIN) {
        std::printf("not a plug-in: contents %d\n", int(info.contents));
        return 1;
    }
    std::printf("plugin, %d characters stripped from each name\n", info.stripChars);
    g_Config.memStickDirectory = Path(std::filesystem::absolute(argv[2]).string());
    ZipFileTask task;
    task.zipFileInfo = info;
    task.url = archive;
    task.fileName = archive;
    task.deleteAfter = false;
    if (!g_GameManager.InstallZipOnThread(task)) {
        std::printf("the install did not start\n");
        return 1;
    }
    while (g_GameManager.GetState() != GameManagerState::IDLE) {
        g_GameManager.Update();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const std::string why = g_GameManager.GetInstallError();
    std::printf("%s\n", why.empty() ? "installed" : ("not installed: " + why).c_str());
    return why.empty() ? 0 : 1;
}
