#include "ui/map_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFileDialog>
#include <QFormLayout>
#include <QListWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "ui/map/map_file_layer.h"
#include "ui/map/tile_providers.h"
#include "ui/ui_support.h"

namespace mirovan {

MapDialog::MapDialog(const map::TileSettings& settings, std::function<void()> clearCache, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("mapDialog"));
    setWindowTitle(uiText(TextId::mapTitle));

    auto* note = new QLabel(uiText(TextId::tilesOffNote), this);
    note->setWordWrap(true);
    providerBox_ = namedControl<QComboBox>(this, "providerBox", QRect());
    providerBox_->addItem(uiText(TextId::ownTileServer), QString());
    for (const map::TileProvider& provider : map::tileProviders())
        providerBox_->addItem(QString::fromUtf8(provider.name), QString::fromLatin1(provider.id));
    providerBox_->setCurrentIndex(std::max(0, providerBox_->findData(settings.provider)));
    // The key is typed or pasted, never shown.
    keyEdit_ = namedControl<QLineEdit>(this, "keyEdit", QRect(), settings.key);
    keyEdit_->setEchoMode(QLineEdit::Password);
    keyEdit_->setToolTip(uiText(TextId::tileKeyKept));
    termsLine_ = namedControl<QLabel>(this, "termsLine", QRect());
    termsLine_->setTextFormat(Qt::RichText);
    termsLine_->setOpenExternalLinks(true);
    mapFileList_ = namedControl<QListWidget>(this, "mapFileList", QRect());
    for (const map::MapFileEntry& entry : settings.mapFiles) {
        auto* item = new QListWidgetItem(QFileInfo(entry.path).fileName(), mapFileList_);
        item->setData(Qt::UserRole, entry.path);
        item->setToolTip(entry.path);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(entry.shown ? Qt::Checked : Qt::Unchecked);
    }
    mapFileList_->setMaximumHeight(fontMetrics().lineSpacing() * 6);
    addMapFileButton_ = namedControl<QPushButton>(this, "addMapFileButton", QRect(), uiText(TextId::addMapFile));
    addTileFolderButton_ = namedControl<QPushButton>(this, "addTileFolderButton", QRect(), uiText(TextId::addTileFolder));
    removeMapFileButton_ = namedControl<QPushButton>(this, "removeMapFileButton", QRect(), uiText(TextId::removeMapFile));
    upButton_ = namedControl<QPushButton>(this, "mapFileUpButton", QRect(), uiText(TextId::moveMapFileUp));
    downButton_ = namedControl<QPushButton>(this, "mapFileDownButton", QRect(), uiText(TextId::moveMapFileDown));
    mapFileProblem_ = namedControl<QLabel>(this, "mapFileProblem", QRect());
    mapFileProblem_->setWordWrap(true);
    chooseMapFiles_ = [this](bool folder) {
        if (folder) {
            const QString chosen = QFileDialog::getExistingDirectory(this, uiText(TextId::addTileFolder));
            return chosen.isEmpty() ? QStringList() : QStringList{chosen};
        }
        return QFileDialog::getOpenFileNames(this, uiText(TextId::addMapFile), QString(), qtFilter(text(TextId::mapFileFilter)));
    };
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
    form->addRow(uiText(TextId::tileProviderLabel), providerBox_);
    form->addRow(uiText(TextId::tileKeyLabel), keyEdit_);
    form->addRow(QString(), termsLine_);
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
    layout->addWidget(new QLabel(uiText(TextId::mapFilesLabel), this));
    auto* filesRow = new QHBoxLayout;
    filesRow->addWidget(mapFileList_, 1);
    auto* fileButtons = new QVBoxLayout;
    for (QPushButton* button : {addMapFileButton_, addTileFolderButton_, removeMapFileButton_, upButton_, downButton_})
        fileButtons->addWidget(button);
    fileButtons->addStretch();
    filesRow->addLayout(fileButtons);
    layout->addLayout(filesRow);
    layout->addWidget(mapFileProblem_);
    layout->addLayout(buttons);

    connect(providerBox_, &QComboBox::currentIndexChanged, this, &MapDialog::providerChosen);
    connect(keyEdit_, &QLineEdit::textChanged, this, &MapDialog::updateState);
    connect(addMapFileButton_, &QPushButton::clicked, this, [this] { addMapFiles(false); });
    connect(addTileFolderButton_, &QPushButton::clicked, this, [this] { addMapFiles(true); });
    connect(removeMapFileButton_, &QPushButton::clicked, this, [this] {
        delete mapFileList_->currentItem();
        updateMapFileButtons();
    });
    connect(upButton_, &QPushButton::clicked, this, [this] { moveMapFile(-1); });
    connect(downButton_, &QPushButton::clicked, this, [this] { moveMapFile(1); });
    connect(mapFileList_, &QListWidget::currentRowChanged, this, &MapDialog::updateMapFileButtons);
    updateMapFileButtons();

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
    settings.provider = providerBox_->currentData().toString();
    settings.key = keyEdit_->text().trimmed();
    for (int row = 0; row < mapFileList_->count(); ++row) {
        const QListWidgetItem* item = mapFileList_->item(row);
        settings.mapFiles.push_back({item->data(Qt::UserRole).toString(), item->checkState() == Qt::Checked});
    }
    settings.enabled = showTilesBox_->isChecked() && map::canShowTiles(settings);
    return settings;
}

void MapDialog::updateState() {
    map::TileSettings current = settings();
    const bool blank = current.urlTemplate.isEmpty();
    const bool addressUsable = map::checkTemplate(current.urlTemplate) == map::TemplateProblem::none;
    const bool keyWanted = map::takesKey(current.urlTemplate);
    const bool usable = map::canShowTiles(current);
    keyEdit_->setEnabled(keyWanted);
    const map::TileProvider* provider = map::tileProvider(current.provider);
    termsLine_->setVisible(provider != nullptr);
    if (provider) termsLine_->setText(uiTextWith(TextId::tileTermsLink, QString::fromLatin1(provider->termsUrl).toHtmlEscaped()));
    showTilesBox_->setEnabled(usable);
    if (!usable) showTilesBox_->setChecked(false);
    if (blank || usable)
        problemLine_->clear();
    else if (!addressUsable)
        problemLine_->setText(uiText(TextId::tileAddressProblem));
    else
        problemLine_->setText(uiText(current.attribution.isEmpty() ? TextId::tileAttributionNeeded : TextId::tileKeyNeeded));
}

void MapDialog::providerChosen() {
    // A provider fills the fields from its entry; the own address keeps what was typed.
    if (const map::TileProvider* provider = map::tileProvider(providerBox_->currentData().toString())) {
        const map::TileSettings filled = map::withProvider(settings(), *provider);
        addressEdit_->setText(filled.urlTemplate);
        attributionEdit_->setText(filled.attribution);
        maxZoomBox_->setValue(filled.maxZoom);
        tileSizeBox_->setCurrentIndex(filled.tileSize == 512 ? 1 : 0);
    }
    updateState();
}

void MapDialog::addMapFiles(bool folder) {
    QStringList refused;
    for (const QString& path : chooseMapFiles_ ? chooseMapFiles_(folder) : QStringList()) {
        QString reason;
        const std::unique_ptr<map::MapFileLayer> layer = map::MapFileLayer::open(path, &reason);
        if (!layer) {
            refused.append(reason);
            continue;
        }
        auto* item = new QListWidgetItem(layer->name());
        item->setData(Qt::UserRole, path);
        item->setToolTip(path);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
        // A new file goes on top.
        mapFileList_->insertItem(0, item);
        mapFileList_->setCurrentRow(0);
    }
    mapFileProblem_->setText(refused.isEmpty() ? QString() : uiTextWith(TextId::mapFileRefused, refused.join(QStringLiteral("; "))));
    updateMapFileButtons();
}

void MapDialog::moveMapFile(int by) {
    const int row = mapFileList_->currentRow(), to = row + by;
    if (row < 0 || to < 0 || to >= mapFileList_->count()) return;
    QListWidgetItem* item = mapFileList_->takeItem(row);
    mapFileList_->insertItem(to, item);
    mapFileList_->setCurrentRow(to);
}

void MapDialog::updateMapFileButtons() {
    const int row = mapFileList_->currentRow();
    removeMapFileButton_->setEnabled(row >= 0);
    upButton_->setEnabled(row > 0);
    downButton_->setEnabled(row >= 0 && row + 1 < mapFileList_->count());
}

}  // namespace mirovan
