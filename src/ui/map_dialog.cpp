#include "ui/map_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "ui/ui_support.h"

namespace mirovan {

MapDialog::MapDialog(const map::TileSettings& settings, std::function<void()> clearCache, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("mapDialog"));
    setWindowTitle(uiText(TextId::mapTitle));

    auto* note = new QLabel(uiText(TextId::tilesOffNote), this);
    note->setWordWrap(true);
    addressEdit_ = namedControl<QLineEdit>(this, "addressEdit", QRect(), settings.urlTemplate);
    addressEdit_->setPlaceholderText(QStringLiteral("https://tiles.example/{z}/{x}/{y}{r}.png"));
    addressEdit_->setMinimumWidth(fontMetrics().horizontalAdvance(QLatin1Char('x')) * 48);
    attributionEdit_ = namedControl<QLineEdit>(this, "attributionEdit", QRect(), settings.attribution);
    maxZoomBox_ = namedControl<QSpinBox>(this, "maxZoomBox", QRect());
    maxZoomBox_->setRange(0, map::largestTileZoom);
    maxZoomBox_->setValue(settings.maxZoom);
    tileSizeBox_ = namedControl<QComboBox>(this, "tileSizeBox", QRect());
    tileSizeBox_->addItem(QStringLiteral("256"), 256);
    tileSizeBox_->addItem(QStringLiteral("512"), 512);
    tileSizeBox_->setCurrentIndex(settings.tileSize == 512 ? 1 : 0);
    cacheSizeBox_ = namedControl<QSpinBox>(this, "cacheSizeBox", QRect());
    cacheSizeBox_->setRange(map::smallestTileCacheMegabytes, map::largestTileCacheMegabytes);
    cacheSizeBox_->setValue(settings.cacheMegabytes);
    clearCacheButton_ = namedControl<QPushButton>(this, "clearCacheButton", QRect(), uiText(TextId::clearTileCache));
    showTilesBox_ = namedControl<QCheckBox>(this, "showTilesBox", QRect(), uiText(TextId::showTiles));
    showTilesBox_->setChecked(settings.enabled);
    problemLine_ = namedControl<QLabel>(this, "problemLine", QRect());
    problemLine_->setWordWrap(true);
    okButton_ = namedControl<QPushButton>(this, "okButton", QRect(), uiText(TextId::ok));
    okButton_->setDefault(true);
    cancelButton_ = namedControl<QPushButton>(this, "cancelButton", QRect(), uiText(TextId::cancel));

    auto* form = new QFormLayout;
    form->addRow(uiText(TextId::tileAddressLabel), addressEdit_);
    form->addRow(uiText(TextId::tileAttributionLabel), attributionEdit_);
    form->addRow(uiText(TextId::tileMaxZoomLabel), maxZoomBox_);
    form->addRow(uiText(TextId::tileSizeLabel), tileSizeBox_);
    auto* cacheRow = new QHBoxLayout;
    cacheRow->addWidget(cacheSizeBox_);
    cacheRow->addWidget(clearCacheButton_);
    cacheRow->addStretch();
    form->addRow(uiText(TextId::tileCacheSizeLabel), cacheRow);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(okButton_);
    buttons->addWidget(cancelButton_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(note);
    layout->addLayout(form);
    layout->addWidget(showTilesBox_);
    layout->addWidget(problemLine_);
    layout->addLayout(buttons);

    connect(addressEdit_, &QLineEdit::textChanged, this, &MapDialog::updateState);
    connect(attributionEdit_, &QLineEdit::textChanged, this, &MapDialog::updateState);
    connect(clearCacheButton_, &QPushButton::clicked, this, [this, clearCache] {
        if (clearCache) clearCache();
        problemLine_->setText(uiText(TextId::tileCacheCleared));
    });
    connect(okButton_, &QPushButton::clicked, this, &MapDialog::accept);
    connect(cancelButton_, &QPushButton::clicked, this, &MapDialog::reject);
    updateState();
}

map::TileSettings MapDialog::settings() const {
    map::TileSettings settings;
    settings.urlTemplate = addressEdit_->text().trimmed();
    settings.attribution = attributionEdit_->text().trimmed();
    settings.maxZoom = maxZoomBox_->value();
    settings.tileSize = tileSizeBox_->currentData().toInt();
    settings.cacheMegabytes = cacheSizeBox_->value();
    settings.enabled = showTilesBox_->isChecked() && map::canShowTiles(settings);
    return settings;
}

void MapDialog::updateState() {
    map::TileSettings current = settings();
    const bool blank = current.urlTemplate.isEmpty();
    const bool addressUsable = map::checkTemplate(current.urlTemplate) == map::TemplateProblem::none;
    const bool usable = map::canShowTiles(current);
    showTilesBox_->setEnabled(usable);
    if (!usable) showTilesBox_->setChecked(false);
    if (blank || usable)
        problemLine_->clear();
    else
        problemLine_->setText(uiText(addressUsable ? TextId::tileAttributionNeeded : TextId::tileAddressProblem));
}

}  // namespace mirovan
