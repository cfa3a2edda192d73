// The save state's file name: beside the image (or the archive it is
// unpacked from), the extension replaced by ".state" exactly where the
// battery save's rule puts ".sav".
#include <gtest/gtest.h>

#include "host/state/save_state.h"
#include "memory/save_file.h"

namespace {

TEST(StatePath, ReplacesTheImageExtensionLikeTheBatterySave) {
    const std::pair<const char*, const char*> cases[] = {
        {"game.gb", "game.state"},     {"roms/game.gbc", "roms/game.state"}, {"game", "game.state"},
        {"a.b/game", "a.b/game.state"}, {"x.tar.gb", "x.tar.state"},         {".hidden", ".hidden.state"},
        {"/abs/dir/.gb", "/abs/dir/.gb.state"}, {"dir/.hidden", "dir/.hidden.state"},
        {"/x/y.z.gb", "/x/y.z.state"},
        // Archives: named after the archive, a gzip file after what it packs.
        {"roms/game.zip", "roms/game.state"}, {"roms/game.gb.gz", "roms/game.state"}, {"game.GBC.GZ", "game.state"},
        {"game.gz", "game.state"}, {"dir/.gz", "dir/.gz.state"}, {"a.gz/game", "a.gz/game.state"},
    };
    for (const auto& [image, state] : cases) {
        EXPECT_EQ(state_path_for(image), state) << image;
        std::string save = save_path_for(image);
        EXPECT_EQ(save.substr(0, save.size() - 4), std::string(state).substr(0, std::string(state).size() - 6))
            << "the same stem as the save, " << image;
    }
}

}  // namespace
