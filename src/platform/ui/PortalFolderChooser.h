#pragma once
// The folder chooser of the desktop's portal (org.freedesktop.portal.FileChooser, served by
// GNOME, KDE, GTK and others): the dialog runs in the portal's process, so a folder on a device
// that stopped answering freezes that dialog at worst, never this window. Meanwhile a modal wait
// alert of our own keeps the window answering (it repaints, its Cancel closes the request).

#include <QString>
#include <string>

namespace moravik::PortalFolderChooser {

struct Result {
    enum class Kind {
        chosen,
        cancelled,
        unavailable, // no session bus or no portal answered the call: use another chooser
    };
    Kind kind = Kind::unavailable;
    std::string folder; // the chosen folder's bytes, exactly as the portal's URI names them
};

// Asks for one folder; returns when the portal answers or the wait alert is cancelled.
Result choose(const QString &title, const QString &acceptLabel);

// The bytes of a local file:// URI ("file:///a%20b" is "/a b"), "" for any other URI.
std::string localPath(const QString &uri);

} // namespace moravik::PortalFolderChooser
