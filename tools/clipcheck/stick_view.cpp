#include "stick_view.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "core/game_context.h"
#include "game/supported_games.h"
#include "firmware/io_errors.h"
#include "firmware/stand_in.h"

namespace clipcheck {
namespace {

using standin::PathParts;

const PathParts GameFolderParts = {"PSP", "parlando", "zero"};

// Forwards the paths below the game folder to a folder device, optionally renaming one file. The
// plug-in spells the game folder and "voice.pak" always alike; the folder device finds what lies
// below in any letter case.
class GameFolderView final : public standin::IoDevice {
public:
    // An empty `renamedFrom` opens up the whole folder; otherwise only that name is found, and it
    // opens `renamedTo`.
    GameFolderView(const std::filesystem::path& root, std::string renamedFrom, std::string renamedTo)
        : folder_(standin::folderDevice(root.string(), true)), from_(std::move(renamedFrom)), to_(std::move(renamedTo)) {}

    std::unique_ptr<standin::OpenFile> openFile(const PathParts& path, int flags, int& error) override {
        PathParts inside;
        if (!below(path, inside)) {
            error = standin::ErrorFileNotFound;
            return nullptr;
        }
        if (!from_.empty()) {
            // The pack's neighbours in its host folder stay hidden: just the one name directly in
            // the game folder gets through.
            if (inside.size() != 1 || inside[0] != from_) {
                error = standin::ErrorFileNotFound;
                return nullptr;
            }
            inside[0] = to_;
        }
        return folder_->openFile(inside, flags, error);
    }

    bool isDirectory(const PathParts& path) override {
        // The folders leading to the game folder exist only in this view: "PSP" is a directory,
        // "PSP/other" is not. The size check keeps the comparison within GameFolderParts.
        if (path.size() <= GameFolderParts.size()) return std::equal(path.begin(), path.end(), GameFolderParts.begin());
        PathParts inside;
        return from_.empty() && below(path, inside) && folder_->isDirectory(inside);
    }

private:
    static bool below(const PathParts& path, PathParts& inside) {
        // The length is tested first, since std::equal would otherwise read past a short path. The
        // game folder itself does not count as below.
        if (path.size() <= GameFolderParts.size() ||
            !std::equal(GameFolderParts.begin(), GameFolderParts.end(), path.begin()))
            return false;
        inside.assign(path.begin() + long(GameFolderParts.size()), path.end());
        return true;
    }

    std::unique_ptr<standin::IoDevice> folder_;
    std::string from_;
    std::string to_;
};

void mount(std::unique_ptr<standin::IoDevice> view) {
    standin::resetFirmware();
    standin::mountDevice("ms0", std::move(view));
    const parlando::SupportedGame& zero = parlando::supportedGames[0];
    parlando::gameContext = {};
    parlando::gameContext.game = zero.game;
    // One byte more than the length, to copy the closing zero.
    std::memcpy(parlando::gameContext.clipFolder, zero.clipFolder, zero.clipFolderLength + 1);
    parlando::gameContext.clipFolderLength = zero.clipFolderLength;
}

}  // namespace

void mountGameFolder(const std::filesystem::path& folder) {
    mount(std::make_unique<GameFolderView>(folder, "", ""));
}

void mountPack(const std::filesystem::path& pack) {
    // A bare "my.pak" has no parent path, so the current folder is named instead.
    const std::filesystem::path parent = pack.has_parent_path() ? pack.parent_path() : std::filesystem::path(".");
    mount(std::make_unique<GameFolderView>(parent, "voice.pak", pack.filename().string()));
}

}  // namespace clipcheck
