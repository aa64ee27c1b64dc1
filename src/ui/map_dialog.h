// The Map dialog: where the user sets up an online tile server over the offline base map (its
// URL template, attribution, maximum zoom, tile size and cache size), switches the tiles on,
// and clears the tile cache. Tiles can be switched on only with a usable address and an
// attribution.
#pragma once

#include <QDialog>
#include <functional>

#include "ui/map/tile_settings.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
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

private:
    // Enables "Show online tiles" only for settings that may show tiles, and says why not.
    void updateState();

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
