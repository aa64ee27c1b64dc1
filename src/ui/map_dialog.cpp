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
    addressEdit = new QLineEdit(settings.urlTemplate, this);
    addressEdit->setObjectName(QStringLiteral("addressEdit"));
    addressEdit->setPlaceholderText(QStringLiteral("https://tiles.example/{z}/{x}/{y}{r}.png"));
    addressEdit->setMinimumWidth(fontMetrics().horizontalAdvance(QLatin1Char('x')) * 48);
    attributionEdit = new QLineEdit(settings.attribution, this);
    attributionEdit->setObjectName(QStringLiteral("attributionEdit"));
    maxZoomBox = new QSpinBox(this);
    maxZoomBox->setObjectName(QStringLiteral("maxZoomBox"));
    maxZoomBox->setRange(0, map::largestTileZoom);
    maxZoomBox->setValue(settings.maxZoom);
    tileSizeBox = new QComboBox(this);
    tileSizeBox->setObjectName(QStringLiteral("tileSizeBox"));
    tileSizeBox->addItem(QStringLiteral("256"), 256);
    tileSizeBox->addItem(QStringLiteral("512"), 512);
    tileSizeBox->setCurrentIndex(settings.tileSize == 512 ? 1 : 0);
    cacheSizeBox = new QSpinBox(this);
    cacheSizeBox->setObjectName(QStringLiteral("cacheSizeBox"));
    cacheSizeBox->setRange(map::smallestTileCacheMegabytes, map::largestTileCacheMegabytes);
    cacheSizeBox->setValue(settings.cacheMegabytes);
    clearCacheButton = new QPushButton(uiText(TextId::clearTileCache), this);
    clearCacheButton->setObjectName(QStringLiteral("clearCacheButton"));
    showTilesBox = new QCheckBox(uiText(TextId::showTiles), this);
    showTilesBox->setObjectName(QStringLiteral("showTilesBox"));
    showTilesBox->setChecked(settings.enabled);
    problemLine = new QLabel(this);
    problemLine->setObjectName(QStringLiteral("problemLine"));
    problemLine->setWordWrap(true);
    okButton = new QPushButton(uiText(TextId::ok), this);
    okButton->setObjectName(QStringLiteral("okButton"));
    okButton->setDefault(true);
    cancelButton = new QPushButton(uiText(TextId::cancel), this);
    cancelButton->setObjectName(QStringLiteral("cancelButton"));

    auto* form = new QFormLayout;
    form->addRow(uiText(TextId::tileAddressLabel), addressEdit);
    form->addRow(uiText(TextId::tileAttributionLabel), attributionEdit);
    form->addRow(uiText(TextId::tileMaxZoomLabel), maxZoomBox);
    form->addRow(uiText(TextId::tileSizeLabel), tileSizeBox);
    auto* cacheRow = new QHBoxLayout;
    cacheRow->addWidget(cacheSizeBox);
    cacheRow->addWidget(clearCacheButton);
    cacheRow->addStretch();
    form->addRow(uiText(TextId::tileCacheSizeLabel), cacheRow);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(okButton);
    buttons->addWidget(cancelButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(note);
    layout->addLayout(form);
    layout->addWidget(showTilesBox);
    layout->addWidget(problemLine);
    layout->addLayout(buttons);

    connect(addressEdit, &QLineEdit::textChanged, this, &MapDialog::updateState);
    connect(attributionEdit, &QLineEdit::textChanged, this, &MapDialog::updateState);
    connect(clearCacheButton, &QPushButton::clicked, this, [this, clearCache] {
        if (clearCache) clearCache();
        problemLine->setText(uiText(TextId::tileCacheCleared));
    });
    connect(okButton, &QPushButton::clicked, this, &MapDialog::accept);
    connect(cancelButton, &QPushButton::clicked, this, &MapDialog::reject);
    updateState();
}

map::TileSettings MapDialog::settings() const {
    map::TileSettings settings;
    settings.urlTemplate = addressEdit->text().trimmed();
    settings.attribution = attributionEdit->text().trimmed();
    settings.maxZoom = maxZoomBox->value();
    settings.tileSize = tileSizeBox->currentData().toInt();
    settings.cacheMegabytes = cacheSizeBox->value();
    settings.enabled = showTilesBox->isChecked() && map::canShowTiles(settings);
    return settings;
}

void MapDialog::updateState() {
    map::TileSettings current = settings();
    const bool blank = current.urlTemplate.isEmpty();
    const bool addressUsable = map::checkTemplate(current.urlTemplate) == map::TemplateProblem::none;
    const bool usable = map::canShowTiles(current);
    showTilesBox->setEnabled(usable);
    if (!usable) showTilesBox->setChecked(false);
    if (blank || usable)
        problemLine->clear();
    else
        problemLine->setText(uiText(addressUsable ? TextId::tileAttributionNeeded : TextId::tileAddressProblem));
}

}  // namespace mirovan
