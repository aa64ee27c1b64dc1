// The Map dialog: where the user sets up an online tile server over the offline base map (one
// of the built-in providers with the user's key, or an own URL template, its attribution,
// maximum zoom, tile size and cache size), switches the tiles on, and clears the tile cache;
// and where the offline map files are added (MBTiles archives, tile folders), shown or hidden,
// ordered and removed. Tiles can be switched on only with a usable address, an attribution and,
// where the address takes one, a key. A map file is opened when added: one that is refused
// says why and is not added.
#pragma once

#include <QDialog>
#include <functional>

#include "ui/map/tile_settings.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;

namespace mirovan {

class MapDialog : public QDialog {
    Q_OBJECT
public:
    // `clearCache` runs when "Clear tile cache" is pressed.
    MapDialog(const map::TileSettings& settings, std::function<void()> clearCache, QWidget* parent);

    // The settings as the fields give them now.
    map::TileSettings settings() const;
    // Asks for the map files to add: archives, or a folder when `folder`. The default asks
    // with the file dialogs.
    void setMapFileChooser(std::function<QStringList(bool folder)> choose) { chooseMapFiles_ = std::move(choose); }

private:
    void providerChosen();
    void addMapFiles(bool folder);
    void moveMapFile(int by);
    void updateMapFileButtons();
    // Enables "Show online tiles" only for settings that may show tiles, and says why not.
    void updateState();

    QComboBox* providerBox_;
    QLineEdit* keyEdit_;
    QLabel* termsLine_;
    QListWidget* mapFileList_;
    QPushButton* addMapFileButton_;
    QPushButton* addTileFolderButton_;
    QPushButton* removeMapFileButton_;
    QPushButton* upButton_;
    QPushButton* downButton_;
    QLabel* mapFileProblem_;
    std::function<QStringList(bool)> chooseMapFiles_;
    QLineEdit* addressEdit_;
    QLineEdit* attributionEdit_;
    QSpinBox* maxZoomBox_;
    QComboBox* tileSizeBox_;
    QSpinBox* cacheSizeBox_;
    QCheckBox* showTilesBox_;
    QLabel* problemLine_;
    QPushButton* clearCacheButton_;
    QPushButton* okButton_;
    QPushButton* cancelButton_;
};

}  // namespace mirovan
