// An exported analysis opened in the store: it fills the space map as a scan would, says it is
// imported, and acts on a file only where this machine has that very file. A bad file leaves
// nothing shown but its message.

#include "spacemap/TreeExport.h"
#include "spacemap/ui/ScanStore.h"
#include "spacemap/ui/SpaceMapCaptions.h"

#include "EventLoop.h"
#include "FakeDesktopServices.h"
#include "TempTree.h"

#include <cstdio>
#include <fstream>
#include <unistd.h>
#include <gtest/gtest.h>

namespace moravik {
namespace {

using TestSupport::FakeDesktopServices;
using TestSupport::TempTree;
using TestSupport::waitUntil;

void writeText(const std::string &path, const std::string &text) {
    std::ofstream(path, std::ios::binary) << text;
}

class ImportedAnalysisTest : public ::testing::Test {
protected:
    void open(const std::string &file) {
        services.nextFile = file;
        store.chooseAnalysis();
        ASSERT_TRUE(waitUntil([&] { return !store.isScanning(); }));
    }
    void selectPath(const std::string &path) {
        for (int i = 0; i < store.filteredCount(); ++i) {
            store.select(i);
            if (store.selected()->path == path)
                return;
        }
        FAIL() << "not in the result: " << path;
    }

    FakeDesktopServices services;
    ScanStore store{services, ScanStore::systemScanner()};
    TempTree tree;
    TempTree elsewhere;
};

TEST_F(ImportedAnalysisTest, FillsTheSpaceMapAndActsOnlyOnFilesThatAreHere) {
    tree.file("fotos/playa.jpg", 9000);
    tree.file("informe.pdf", 5000);
    const std::string exported = elsewhere.path("analisis.json");
    std::FILE *out = std::fopen(exported.c_str(), "w");
    ASSERT_TRUE(TreeExport::run(tree.root(), out, {}).started);
    std::fclose(out);
    // Another machine's analysis: its paths do not exist here.
    const std::string foreign = elsewhere.path("servidor.json");
    writeText(foreign, R"([1,2,{"progname":"ncdu"},[{"name":"/srv/no-existe-aqui"},
        {"name":"copia.tar","asize":100,"dsize":4096}]])");

    SpaceMapCaptions texts;
    texts.setStore(&store);
    open(exported);
    EXPECT_TRUE(store.isImported());
    EXPECT_EQ(store.errorMessage(), QString());
    EXPECT_EQ(store.fileCount(), 2);
    EXPECT_EQ(store.totalSize(), TestSupport::allocatedBytes(tree.path("fotos/playa.jpg")) +
                                     TestSupport::allocatedBytes(tree.path("informe.pdf")));
    EXPECT_EQ(texts.subtitle(), QString::fromStdString(tree.root()) +
                                    QStringLiteral(" \u00b7 an\u00e1lisis importado"));

    // Here and the same file: the actions are offered, once the check has run.
    selectPath(tree.path("informe.pdf"));
    ASSERT_TRUE(
        waitUntil([&] { return !store.selectedActionsBlocked().startsWith("Comprobando"); }));
    EXPECT_EQ(store.selectedActionsBlocked(), QString());
    store.revealSelected();
    EXPECT_EQ(services.revealed, std::vector<std::string>{tree.path("informe.pdf")});

    // The same path holding another file now: not offered.
    selectPath(tree.path("fotos/playa.jpg"));
    ASSERT_TRUE(::truncate(tree.path("fotos/playa.jpg").c_str(), 0) == 0);
    store.clearSelection();
    selectPath(tree.path("fotos/playa.jpg"));
    ASSERT_TRUE(
        waitUntil([&] { return !store.selectedActionsBlocked().startsWith("Comprobando"); }));
    EXPECT_NE(store.selectedActionsBlocked().indexOf(QStringLiteral("otro archivo")), -1);

    // Not on this machine at all: not offered, and the store refuses if asked anyway.
    open(foreign);
    ASSERT_EQ(store.fileCount(), 1);
    selectPath("/srv/no-existe-aqui/copia.tar");
    ASSERT_TRUE(
        waitUntil([&] { return !store.selectedActionsBlocked().startsWith("Comprobando"); }));
    EXPECT_NE(store.selectedActionsBlocked().indexOf(QStringLiteral("no est\u00e1 en este equipo")),
              -1);
    store.revealSelected();
    store.moveSelectedToTrash();
    EXPECT_EQ(services.revealed.size(), 1u);
    EXPECT_TRUE(services.alerts.empty());
    EXPECT_TRUE(services.trashed.empty());

    // A scan of this machine is not imported.
    store.scanFolder(tree.root());
    ASSERT_TRUE(waitUntil([&] { return !store.isScanning(); }));
    EXPECT_FALSE(store.isImported());
    EXPECT_EQ(texts.subtitle(), QString::fromStdString(tree.root()));
}

TEST_F(ImportedAnalysisTest, ABadFileShowsWhereItIsWrongAndNothingElse) {
    tree.file("a.bin", 100);
    store.scanFolder(tree.root());
    ASSERT_TRUE(waitUntil([&] { return !store.isScanning(); }));
    ASSERT_EQ(store.fileCount(), 1);
    const std::string bad = elsewhere.path("cortado.json");
    writeText(bad, "[1,2,{},\n[{\"name\":\"/r\"},\n{\"name\":\"a\",\"dsize\":512},\n{\"name\":");
    open(bad);
    EXPECT_NE(store.errorMessage().indexOf(QStringLiteral("l\u00ednea 4")), -1)
        << store.errorMessage().toStdString();
    EXPECT_EQ(store.fileCount(), 0);
    EXPECT_FALSE(store.hasRootURL());
    EXPECT_FALSE(store.isImported());
}

} // namespace
} // namespace moravik
