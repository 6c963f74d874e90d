// Every screen's store when no thread can be had (as another user whose process count is
// limited, since root is exempt): each ends its work at once and says so in its screen, instead
// of zero sizes, a silent return or a "completed" status.

#include "junk/ui/JunkStore.h"
#include "spacemap/ui/ScanStore.h"
#include "spacemap/ui/SpaceMapCaptions.h"
#include "storage/ui/HomeStore.h"

#include "FakeDesktopServices.h"
#include "TempTree.h"
#include "Unprivileged.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <sys/resource.h>

namespace moravik {
namespace {

// An empty message still gives a line of its own, so a store that stays silent shows up as a blank
// line in the comparison.
std::string line(const QString &text) {
    return text.toStdString() + "\n";
}

TEST(StoresWithoutThreads, EachScreenSaysWhyItShowsNothing) {
    if (!TestSupport::isRoot())
        GTEST_SKIP() << "needs root to run the stores as another user, whose thread count is "
                        "limited";
    TestSupport::TempTree tree;
    tree.file("a.bin", 10);
    TestSupport::FakeDesktopServices desktop;
    const std::string out = TestSupport::runUnprivileged([&] {
        // Both the soft and the hard limit are 1, and the running process already uses up that
        // one, so starting a thread fails. Lowering the hard limit also keeps an unprivileged
        // process from raising it again.
        const rlimit none{1, 1};
        // The text returned here becomes the output, so the comparison at the end fails and shows
        // this cause.
        if (::setrlimit(RLIMIT_NPROC, &none) != 0)
            return std::string("setrlimit failed");
        std::string text;

        // The lister has a valid volume to give, so the message expected below cannot come from a
        // computer without disks.
        HomeStore home({[] {
                            return std::vector<VolumeInfo>{{"/", "", 1000, 500}};
                        },
                        [](const std::optional<VolumeInfo> &, std::stop_token) {
                            return std::optional<std::vector<StorageCategory>>();
                        }});
        home.refresh();
        // No event loop runs between refresh() and this line, so the store must have ended its
        // work within the call. The same holds for the two stores below.
        text += (home.isScanning() ? "home: measuring\n" : "home: ended\n") + line(home.message());

        // With a thread, this scanner would succeed and find nothing; the expected message must
        // differ from that result.
        JunkStore junk(desktop, [](std::stop_token) { return std::vector<JunkItem>{}; });
        junk.scan();
        text += (junk.isScanning() ? "junk: scanning\n" : "junk: ended\n") + line(junk.message());

        ScanStore scan(desktop, ScanStore::systemScanner());
        SpaceMapCaptions captions;
        captions.setStore(&scan);
        // The fake desktop gives this folder as the chooser's answer, so it is set before
        // chooseFolder().
        desktop.nextFolder = tree.root();
        scan.chooseFolder();
        text += (scan.isScanning() ? "space: scanning\n" : "space: ended\n") +
                line(scan.errorMessage()) + line(captions.status());
        return text;
    });
    // The whole report is compared at once, so the order of the three stores above is part of the
    // expectation. The space map adds two lines, its error and its status caption.
    EXPECT_EQ(out, "home: ended\n"
                   "No se pudieron leer los discos ni medir las categor\u00edas: el sistema no "
                   "tiene recursos libres. Cierra otros programas y pulsa Actualizar.\n"
                   "junk: ended\n"
                   "No se pudo buscar basura: el sistema no tiene recursos libres. Cierra otros "
                   "programas y vuelve a intentarlo.\n"
                   "space: ended\n"
                   "No se pudo analizar la carpeta: el sistema no tiene recursos libres.\n"
                   "An\u00e1lisis no completado\n");
}

} // namespace
} // namespace moravik
