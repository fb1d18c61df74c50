/*
 * A palette that loads a lighting-product catalog index from a web address or a local folder,
 * filters it by manufacturer and search text, previews the chosen product, and installs, edits or
 * deletes it. A successful LoadCatalog replaces the index, clears every per-product cache and
 * records installed hashes, then rebuilds the manufacturer popup and the list. FillProductList
 * calls ProductPreviewText, which fetches the product's IES and image files once and caches them
 * by index position; DrawUserItem only reads those caches. The button, list, popup, text and
 * drawing handlers run through Guarded, and the busy and filling flags stop re-entry. One instance
 * lives in `instance`, and showing it again only refreshes its installed state.
 */
#include "Catalog/CatalogPalette.hpp"

#include "AddOn/AddOnMain.hpp"
#include "AddOn/Log.hpp"
#include "AddOn/PreferenceStore.hpp"
#include "AddOn/TextFormat.hpp"
#include "AddOn/ToolbarPalette.hpp"
#include "Catalog/CatalogAddress.hpp"
#include "Catalog/CatalogEdit.hpp"
#include "Catalog/CatalogFetch.hpp"
#include "Catalog/CatalogInstall.hpp"
#include "Catalog/CatalogTool.hpp"
#include "LibraryParts/ParameterLists.hpp"
#include "Photometry/IesPhotometry.hpp"
#include "Photometry/PolarCurve.hpp"

#include "api/DG.hpp"
#include "api/Image.hpp"
#include "api/NewDisplay.hpp"
#include "api/Resources.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <numbers>
#include <optional>

namespace Kandelor::Commands {

namespace {

// Resource id of the palette's dialog layout; the Items ids below number that layout's controls.
constexpr GSResID CatalogPaletteResource = 32710;
// Compared with each product's `archicad` value by IsForHostVersion: products for another version
// show "AC n" in the status column and cannot be inserted or edited.
constexpr int HostVersion = 29;
// Radius of the outer grid ring, drawn around the centre 130,130; the inner rings are drawn at
// quarter steps of it.
constexpr double PolarRadiusPixels = 117.0;
// Preference-record tags. At start the saved catalog address is read first, and the export-folder
// record only when that one is empty.
constexpr const char* SavedCatalogTag = "KDCATS01";
constexpr const char* ExportFolderTag = "KDCATR01";
// Rows of a list box are numbered in 16 bits.
constexpr std::size_t MaxListRows = 32767;

// Item ids of the dialog layout. The member controls bind to them, and ButtonAction and the
// handlers switch on them, so they must match the resource.
enum Items : std::int16_t {
    AddressItem = 3,
    FolderItem = 4,
    LoadItem = 5,
    ManufacturerItem = 8,
    SearchItem = 10,
    ListItem = 11,
    CurveItem = 13,
    ProductTextItem = 14,
    StatusItem = 15,
    InsertItem = 16,
    CloseItem = 17,
    DeleteItem = 18,
    PictureItem = 20,
    EditItem = 21,
};

// Every text shown in the palette passes through here from UTF-8.
GS::UniString Uni(const std::string& text) {
    return Archicad::ToUniString(text);
}

// Takes the preference record's bytes as text unchanged; an empty or missing record gives an empty
// string, which the constructor reads as "nothing to load".
std::string TextOf(const std::vector<std::uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// A picture decoded from memory and scaled to fit 242 x 392, as the host's display takes it.
struct Picture {
    // Zero width marks "no picture"; DrawUserItem draws nothing for a width below 1.
    std::int32_t width = 0;
    std::int32_t height = 0;
    // Four bytes per pixel, with the bottom row stored first.
    std::vector<std::uint8_t> bgraFromBottom;
};

// On any failure it returns a picture of width 0, which callers cache, so a bad image is not
// fetched or decoded again. Example: 1000 x 800 gives s = min(0.242, 0.49) = 0.242 and a 242 x 193
// picture. A 100 x 100 image gives s = 2.42, so small pictures are enlarged to 242 x 242.
Picture DecodePicture(const std::string& data) {
    Picture picture;
    // At least this many bytes must be present before the signature bytes below are read.
    if (data.size() < 9)
        return picture;
    const auto* b = reinterpret_cast<const unsigned char*>(data.data());
    // Only PNG and JPEG signatures are handed on to the decoder; any other data gives an empty
    // picture.
    const bool png = b[0] == 0x89 && b[1] == 'P' && b[2] == 'N' && b[3] == 'G';
    const bool jpeg = b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF;
    if (!png && !jpeg)
        return picture;
    GX::Image* image = nullptr;
    if (GX::ImageFromMemory(data, image) != NoError)
        return picture;
    // The pixel map and the dimensions are taken before the image is deleted on the next lines;
    // the pixel map is deleted separately at the end.
    GX::PixMap* pixMap = GX::ImageToPixMap(image);
    const std::int32_t w = GX::ImageWidth(image), h = GX::ImageHeight(image);
    GX::DeleteImage(image);
    if (pixMap == nullptr || w < 1 || h < 1) {
        GX::DeletePixMap(pixMap);
        return picture;
    }
    const double s = std::min(242.0 / w, 392.0 / h);
    picture.width = std::max(1, static_cast<std::int32_t>(w * s));
    picture.height = std::max(1, static_cast<std::int32_t>(h * s));
    picture.bgraFromBottom.resize(static_cast<size_t>(picture.width) * picture.height * 4);
    const std::uint8_t* source = GX::PixMapBaseAddress(pixMap);
    const std::int32_t stride = GX::PixMapBytesPerRow(pixMap);
    // Nearest source pixel of each target pixel's centre; rows written from the bottom.
    for (std::int32_t y = 0; y < picture.height; ++y) {
        // The target pixel centre y + 0.5 is divided by the scale to get the source row. The min()
        // holds the result inside the source when rounding lands on h; each copy then takes 4
        // bytes per source pixel.
        std::int32_t sy = std::min(h - 1, static_cast<std::int32_t>((y + 0.5) / s));
        std::uint8_t* row =
            picture.bgraFromBottom.data() + static_cast<size_t>(picture.height - 1 - y) * picture.width * 4;
        for (std::int32_t x = 0; x < picture.width; ++x) {
            std::int32_t sx = std::min(w - 1, static_cast<std::int32_t>((x + 0.5) / s));
            std::copy_n(source + static_cast<size_t>(sy) * stride + static_cast<size_t>(sx) * 4, 4, row + x * 4);
        }
    }
    GX::DeletePixMap(pixMap);
    return picture;
}

// Draws one C-plane as a single line. It runs from gamma 0 to 180 on plane c, which is the right
// half, then back from 180 to 0 on the opposite plane, which is the left half. Intensities are
// divided by the peak, so the brightest direction reaches relative 1.
void DrawPolarPlane(NewDisplay::UserItemUpdateNativeContext& context, const Photometry::IesPhotometry& photometry,
                    double peak, double c, NewDisplay::Color colour) {
    context.SetForeColor(colour);
    context.SetLineWidth(2);
    auto point = [&](double gamma, double plane, bool right) {
        double relative = Photometry::IntensityAt(photometry, gamma, plane) / peak;
        return Photometry::PolarPoint(260, gamma, relative, right);
    };
    Photometry::ImagePoint start = point(0, c, true);
    context.MoveTo(static_cast<float>(start.x), static_cast<float>(start.y));
    for (int g = 1; g <= 180; ++g) {
        Photometry::ImagePoint p = point(g, c, true);
        context.LineTo(static_cast<float>(p.x), static_cast<float>(p.y));
    }
    // Example: c = 90 gives 270; c = 270 would give 450 mod 360 = 90, so the plane always stays
    // within 0 to 360.
    const double opposite = std::fmod(c + 180.0, 360.0);
    // Starting again at 180 joins the two halves at the nadir point before climbing the other
    // side.
    for (int g = 180; g >= 0; --g) {
        Photometry::ImagePoint p = point(g, opposite, false);
        context.LineTo(static_cast<float>(p.x), static_cast<float>(p.y));
    }
}

class OnlineCatalogPalette : public DG::Palette,
                             public DG::PanelObserver,
                             public DG::ButtonItemObserver,
                             public DG::ListBoxObserver,
                             public DG::PopUpObserver,
                             public DG::TextEditBaseObserver,
                             public DG::UserItemObserver,
                             public DG::CompoundItemObserver {
public:
    // The observers are attached before event processing begins. The list columns and the start
    // address are set up before the first load.
    OnlineCatalogPalette() : DG::Palette(HostGetOwnResourceModule(), CatalogPaletteResource, CatalogPaletteGuid()) {
        AttachToAllItems(*this);
        Attach(static_cast<DG::PanelObserver&>(*this));
        BeginEventProcessing();
        ApplyDarkModeHeaderIcon(*this);
        SetTitle(Uni("Catálogo online de luminárias"));
        // Six tab fields, one per column below; their pixel ranges run side by side from 0 to 596.
        list.SetTabFieldCount(6);
        struct Column {
            std::int32_t from, to;
            DG::SingleSelListBox::Justification justification;
            DG::SingleSelListBox::Truncation truncation;
            const char* header;
        };
        const Column columns[] = {
            {0, 110, DG::SingleSelListBox::Left, DG::SingleSelListBox::EndTruncate, "Fabricante"},
            {110, 320, DG::SingleSelListBox::Left, DG::SingleSelListBox::EndTruncate, "Produto"},
            {320, 420, DG::SingleSelListBox::Left, DG::SingleSelListBox::EndTruncate, "Lâmpada"},
            {420, 470, DG::SingleSelListBox::Right, DG::SingleSelListBox::NoTruncate, "lm"},
            {470, 515, DG::SingleSelListBox::Right, DG::SingleSelListBox::NoTruncate, "W"},
            {515, 596, DG::SingleSelListBox::Center, DG::SingleSelListBox::EndTruncate, "Situação"}};
        // Tab fields and header items are numbered from 1, hence i + 1.
        for (std::int16_t i = 0; i < 6; ++i) {
            list.SetTabFieldProperties(i + 1, columns[i].from, columns[i].to, columns[i].justification,
                                       columns[i].truncation);
            list.SetHeaderItemText(i + 1, Uni(columns[i].header));
        }
        // When the embedded library is not found, no installed hashes are recorded and nothing
        // shows as already in the project.
        embeddedFound = EmbeddedLibraryLocation(embedded);
        std::string start = TextOf(Archicad::ReadPreferenceRecord(SavedCatalogTag));
        if (start.empty())
            start = TextOf(Archicad::ReadPreferenceRecord(ExportFolderTag));
        address.SetText(Uni(start));
        ManufacturerPopup();
        FillProductList();
        // With no saved address the palette only asks for one. Otherwise it loads at once, guarded
        // because the constructor runs outside the event handlers.
        if (start.empty())
            SetStatus("Cole o endereço do catálogo (página do GitHub ou outro site) ou escolha uma pasta, e clique em "
                      "Carregar.");
        else
            Guarded([&] { LoadCatalog(); });
    }

    // Undoes the constructor's attachments in reverse order.
    ~OnlineCatalogPalette() override {
        EndEventProcessing();
        Detach(static_cast<DG::PanelObserver&>(*this));
        DetachFromAllItems(*this);
    }

    // Closing only hides the palette: the instance, the loaded catalog and the caches stay until
    // UnregisterCatalogPalette.
    void PanelCloseRequested(const DG::PanelCloseRequestEvent&, bool* accepted) override {
        Hide();
        *accepted = true;
    }

    void ButtonClicked(const DG::ButtonClickEvent& event) override {
        Guarded([&] { ButtonAction(event.GetSource()->GetId()); });
    }

    // Inserting hides the palette only on success, so the user can click in the plan; on failure
    // it stays open with the message in the status.
    void ButtonAction(std::int16_t item) {
        switch (item) {
        case CloseItem:
            Hide();
            break;
        case LoadItem:
            LoadCatalog();
            break;
        case FolderItem:
            ChooseCatalogFolderButton();
            break;
        case InsertItem:
            if (InstallSelectedProduct())
                Hide();
            break;
        case EditItem:
            EditSelectedProduct();
            break;
        case DeleteItem:
            DeleteSelectedProduct();
            break;
        default:
            break;
        }
    }

    // Choosing a product shows it; installing waits for "Inserir" or a double click.
    void ListBoxSelectionChanged(const DG::ListBoxSelectionEvent&) override {
        // During a rebuild by FillProductList, selection changes are ignored; that method previews
        // the final selection itself.
        if (!filling)
            Guarded([&] { ProductPreviewText(); });
    }

    void ListBoxDoubleClicked(const DG::ListBoxDoubleClickEvent&) override {
        Guarded([&] {
            if (InstallSelectedProduct())
                Hide();
        });
    }

    // Changing the manufacturer re-filters the current index; it does not reload.
    void PopUpChanged(const DG::PopUpChangeEvent&) override {
        Guarded([&] { FillProductList(); });
    }

    // Only the search field re-filters on typing; editing the address waits for "Carregar".
    void TextEditChanged(const DG::TextEditChangeEvent& event) override {
        if (event.GetSource()->GetId() == SearchItem)
            Guarded([&] { FillProductList(); });
    }

    void UserItemUpdate(const DG::UserItemUpdateEvent& event) override {
        Guarded([&] { DrawUserItem(event); });
    }

    // One handler draws both user items. The picture item gets the cached picture centred in its
    // 250 x 400 area. The curve item gets the grid, then the cached photometry of the selected
    // product.
    void DrawUserItem(const DG::UserItemUpdateEvent& event) {
        NewDisplay::UserItemUpdateNativeContext context(event);
        const Catalog::Product* product = SelectedProduct();
        if (event.GetSource()->GetId() == PictureItem) {
            if (product == nullptr)
                return;
            auto it = pictures.find(SelectedIndex());
            if (it == pictures.end() || it->second.width < 1)
                return;
            const Picture& p = it->second;
            NewDisplay::NativeImage image(p.width, p.height, 32, p.bgraFromBottom.data());
            // Example: a 242 x 193 picture is drawn at offset (250 - 242) / 2 = 4 and (400 - 193)
            // / 2 = 103.
            context.DrawImage(image, std::max(0, (250 - p.width) / 2), std::max(0, (400 - p.height) / 2));
            return;
        }
        // The grid colour depends on dark mode, so it stays faint on either background.
        context.SetForeColor(DG::IsDarkMode() ? NewDisplay::Color{90, 95, 100} : NewDisplay::Color{208, 212, 218});
        context.SetLineWidth(1);
        const double r = PolarRadiusPixels;
        // Rings at 25, 50, 75 and 100 % of the radius. Each is 72 segments at 5-degree steps,
        // starting from its point at angle 0.
        for (double fraction : {0.25, 0.5, 0.75, 1.0}) {
            context.MoveTo(static_cast<float>(130 + fraction * r), 130);
            for (int a = 5; a <= 360; a += 5) {
                double t = a * std::numbers::pi / 180.0;
                context.LineTo(static_cast<float>(130 + fraction * r * std::cos(t)),
                               static_cast<float>(130 + fraction * r * std::sin(t)));
            }
        }
        // A horizontal and a vertical axis through the centre, as long as the outer ring's
        // diameter.
        context.MoveTo(static_cast<float>(130 - r), 130);
        context.LineTo(static_cast<float>(130 + r), 130);
        context.MoveTo(130, static_cast<float>(130 - r));
        context.LineTo(130, static_cast<float>(130 + r));
        // Without a selected product only the empty grid is drawn.
        if (product == nullptr)
            return;
        auto it = photometries.find(SelectedIndex());
        if (it == photometries.end() || !it->second)
            return;
        const Photometry::IesPhotometry& photometry = *it->second;
        const double peak = Photometry::PeakIntensity(photometry);
        // A peak of zero, or a NaN peak, fails this test and skips the curves, so no division by
        // zero happens in DrawPolarPlane.
        if (!(peak > 0))
            return;
        // The C90 plane is drawn in red, then the C0 plane in blue, both over the grid.
        DrawPolarPlane(context, photometry, peak, 90, {209, 69, 59});
        DrawPolarPlane(context, photometry, peak, 0, {31, 111, 209});
    }

    // Because the instance outlives hiding, showing it again re-reads the embedded library
    // location and the installed hashes and redraws the status column, without reloading the
    // catalog.
    void RefreshInstalledState() {
        Guarded([&] {
            embeddedFound = EmbeddedLibraryLocation(embedded);
            installed.clear();
            RecordInstalledHashes();
            FillProductList();
        });
    }

    // No exception may reach the host from a handler: on the real host it ends the application, project unsaved.
    template <typename Body> void Guarded(Body&& body) noexcept {
        try {
            body();
        } catch (const std::exception& e) {
            Interrupted(e.what());
        } catch (...) {
            Interrupted("erro desconhecido");
        }
    }

private:
    // Clears busy and filling so that a throw midway through an install, edit or list rebuild does
    // not leave the palette refusing further actions. Logging and status can themselves throw,
    // hence the inner try.
    void Interrupted(const char* what) noexcept {
        busy = false;
        filling = false;
        try {
            Log::Report(std::string("Catalogo: erro inesperado (") + what + "); a operacao foi interrompida.");
            SetStatus(std::string("Erro inesperado (") + what + "): a operação foi interrompida.");
        } catch (...) {
            // Nothing more can be said; the palette stays usable.
        }
    }

    void SetStatus(const std::string& text) { status.SetText(Uni(text)); }

    // The index of the selected product in the catalog, or the size of the list when none is selected.
    size_t SelectedIndex() const {
        std::int16_t row = list.GetSelectedItem();
        if (row < 1 || static_cast<size_t>(row) > rows.size() || rows[row - 1] >= index.products.size())
            return index.products.size();
        return rows[row - 1];
    }

    const Catalog::Product* SelectedProduct() const {
        const size_t i = SelectedIndex();
        return i < index.products.size() ? &index.products[i] : nullptr;
    }

    // An empty hash is passed when the product is not installed. CompareBlockHash returns the
    // codes that ProductStateText and ProductPreviewLines read: 1 for "no projeto" and 2 for
    // "atualizar".
    int ProductState(const Catalog::Product& product) const {
        auto it = installed.find(product.id);
        return Catalog::CompareBlockHash(product, it == installed.end() ? std::string() : it->second);
    }

    // Only products whose installed block gives a non-empty hash are recorded. The map is keyed by
    // id, so products sharing an id share one entry.
    void RecordInstalledHashes() {
        if (!embeddedFound)
            return;
        for (const auto& product : index.products)
            if (std::string hash = InstalledBlockHash(embedded, product); !hash.empty())
                installed[product.id] = hash;
    }

    void ManufacturerPopup() {
        manufacturers = index.ok ? Catalog::ManufacturerList(index.products) : std::vector<std::string>();
        manufacturerPopup.DeleteItem(0);
        manufacturerPopup.AppendItem();
        manufacturerPopup.SetItemText(1, Uni("(todos)"));
        for (const auto& name : manufacturers) {
            manufacturerPopup.AppendItem();
            manufacturerPopup.SetItemText(manufacturerPopup.GetItemCount(), Uni(name));
        }
        manufacturerPopup.SelectItem(1);
    }

    void FillProductList() {
        // Item 1, or no selection, gives an empty manufacturer, which means no filter. Item k from
        // 2 on maps to manufacturers[k - 2]; for example, item 3 maps to manufacturers[1].
        std::int16_t choice = manufacturerPopup.GetSelectedItem();
        std::string manufacturer = choice > 1 && static_cast<size_t>(choice - 2) < manufacturers.size()
                                       ? manufacturers[static_cast<size_t>(choice - 2)]
                                       : std::string();
        std::string searchText = Archicad::ToUtf8(search.GetText());
        // The product chosen stays chosen by its place in the index: two products may share an id.
        const size_t selected = SelectedIndex();
        // From here until filling is cleared, the list's selection events do nothing.
        filling = true;
        rows.clear();
        list.DeleteItem(0);
        std::int16_t reselect = 0;
        matching = 0;
        if (index.ok) {
            for (size_t i = 0; i < index.products.size(); ++i) {
                const Catalog::Product& product = index.products[i];
                if (!Catalog::MatchesFilter(product, manufacturer, searchText))
                    continue;
                // Past the rows the list can number, products are counted, not shown.
                if (++matching > MaxListRows)
                    continue;
                list.AppendItem();
                // The new row's 1-based number is the size of `rows` before the push; the cap
                // keeps it within 16 bits.
                const auto row = static_cast<std::int16_t>(rows.size() + 1);
                rows.push_back(i);
                list.SetTabItemText(row, 1, Uni(product.fabricante));
                list.SetTabItemText(row, 2, Uni(ProductDisplayName(product)));
                list.SetTabItemText(row, 3, Uni(product.lampada));
                // Zero or negative flux and power show "-" instead of a number.
                list.SetTabItemText(row, 4, Uni(product.fluxo_lm > 0 ? FormatFixedComma(product.fluxo_lm, 0) : "-"));
                list.SetTabItemText(row, 5,
                                    Uni(product.potencia_w > 0 ? FormatFixedComma(product.potencia_w, 1) : "-"));
                list.SetTabItemText(row, 6,
                                    Uni(Catalog::IsForHostVersion(product, HostVersion)
                                            ? ProductStateText(ProductState(product))
                                            : "AC " + std::to_string(product.archicad)));
                // The earlier selection is found again by index position, not by row, since
                // filtering shifts rows.
                if (i == selected)
                    reselect = row;
            }
        }
        if (reselect > 0)
            list.SelectItem(reselect);
        filling = false;
        // Called even when nothing is reselected, so the buttons and the preview never show a
        // product that is no longer listed.
        ProductPreviewText();
        // In LoadCatalog this status is overwritten by the load summary, which appends the same
        // text itself.
        if (matching > MaxListRows)
            SetStatus(CappedListText());
    }

    std::string CappedListText() const {
        return "A lista mostra " + std::to_string(MaxListRows) + " de " + std::to_string(matching) +
               " produtos: busque pelo nome ou escolha um fabricante para ver os outros.";
    }

    // With no product selected it clears the text, disables the three buttons and redraws both
    // user items. Otherwise it fills the text, sets the buttons and fetches the product's files on
    // first view.
    void ProductPreviewText() {
        const Catalog::Product* selected = SelectedProduct();
        if (selected == nullptr) {
            productText.SetText(GS::UniString());
            insertButton.Disable();
            deleteButton.Disable();
            editButton.Disable();
            curve.Redraw();
            picture.Redraw();
            return;
        }
        // A copy, so the calls below do not work through a pointer into the index.
        const Catalog::Product product = *selected;
        productText.SetText(Uni(ProductPreviewLines(product, ProductState(product))));
        const bool forHost = Catalog::IsForHostVersion(product, HostVersion);
        // Deleting and editing rewrite files in the catalog folder, so they are enabled only for a
        // non-http base; editing also needs a product for this host version.
        const bool localFolder = !base.empty() && !Catalog::IsHttpAddress(base);
        insertButton.SetStatus(forHost);
        deleteButton.SetStatus(localFolder);
        editButton.SetStatus(localFolder && forHost);
        // Each product's files are fetched once per load: a failure is remembered too, so a stalled server is not
        // asked again on every key typed in the search.
        const size_t at = SelectedIndex();
        if (photometries.count(at) == 0) {
            FetchResult ies = FetchPackageFile(base, product.ies);
            Photometry::IesPhotometry photometry;
            // A photometry is kept only when both the fetch and the IES parse succeed; otherwise
            // the empty entry blocks a second attempt.
            if (ies.ok && Photometry::ReadIesText(ies.data, photometry).ok)
                photometries[at] = std::move(photometry);
            else
                photometries[at] = std::nullopt;
        }
        curve.Redraw();
        if (pictures.count(at) == 0) {
            Picture p;
            // A product without an image path caches an empty picture without fetching anything.
            if (!product.imagem.caminho.empty()) {
                FetchResult image = FetchPackageFile(base, product.imagem);
                if (image.ok)
                    p = DecodePicture(image.data);
            }
            pictures[at] = std::move(p);
        }
        picture.Redraw();
    }

public:
    // Normalises and checks the typed address, asks before using plain http, and loads the index.
    // It changes the palette's state only when the index was both reached and read, then resets
    // the caches and rebuilds the popup and the list.
    void LoadCatalog() {
        const std::string typed = Archicad::ToUtf8(address.GetText());
        const std::string candidate = Catalog::NormalizeCatalogAddress(typed);
        // An empty result from NormalizeCatalogAddress means nothing usable was typed.
        if (candidate.empty()) {
            SetStatus("Informe o endereço do catálogo.");
            return;
        }
        // The normalised form is written back, so the field shows the address that is actually
        // loaded.
        address.SetText(Uni(candidate));
        // Plain http can be changed on the way: loaded only when the user says so.
        if (Catalog::StartsWithNoCase(candidate, "http://") &&
            DGAlert(-3, "Solvane", Uni("Este catálogo usa http, sem conexão segura."),
                    Uni("Os arquivos podem ser trocados no caminho; as somas SHA-256 vêm do mesmo endereço. Carregar "
                        "mesmo assim?"),
                    "Carregar", "Cancelar") != 1) {
            SetStatus("Carregamento cancelado: o endereço usa http sem conexão segura.");
            return;
        }
        SetStatus("Carregando...");
        IndexLoad load = LoadCatalogIndex(candidate);
        // A catalog that could not be read leaves the one shown, and its address, in place.
        auto keepShown = [&] {
            if (!base.empty() && base != candidate)
                address.SetText(Uni(base));
        };
        // `reached` false means the fetch itself failed, and `fetchError` says why. A reached but
        // unreadable index is handled below.
        if (!load.reached) {
            keepShown();
            SetStatus("Não foi possível carregar " + Catalog::VisibleText(candidate) + ": " + load.fetchError);
            return;
        }
        // Lines about unsafe entries are logged even when the index is then rejected.
        for (const auto& line : load.index.unsafe)
            Log::Report(line);
        if (!load.index.ok) {
            keepShown();
            SetStatus(load.prefix + load.index.error);
            return;
        }
        // The catalog shown changes only once its index was read.
        base = candidate;
        index = std::move(load.index);
        // The caches are keyed by positions in the old index, so they must be dropped or they
        // would attach files to the wrong products.
        photometries.clear();
        pictures.clear();
        installed.clear();
        RecordInstalledHashes();
        // Only a successfully loaded address is saved for the next start.
        Archicad::WritePreferenceRecord(SavedCatalogTag, std::vector<std::uint8_t>(base.begin(), base.end()));
        ManufacturerPopup();
        FillProductList();
        // The cap note is appended here because FillProductList's own capped status was just
        // overwritten.
        SetStatus(LoadedStatusText(load.prefix, index, manufacturers.size(), installed.size()) +
                  (matching > MaxListRows ? " " + CappedListText() : ""));
    }

private:
    // A cancelled dialog, or a folder that gives no filesystem path, leaves the address and the
    // catalog unchanged; otherwise the folder is loaded at once.
    void ChooseCatalogFolderButton() {
        DG::FileDialog dialog(DG::FileDialog::OpenFolder);
        dialog.SetTitle(Uni("Pasta do catálogo"));
        if (!dialog.Invoke())
            return;
        std::filesystem::path path;
        if (dialog.GetSelectedFolder().ToPath(&path) != NoError || path.empty())
            return;
        address.SetText(Uni(path.string()));
        LoadCatalog();
    }

    // `busy` stops a second install, for example from a double click during a slow fetch. It
    // returns true only when FinishInstall succeeded.
    bool InstallSelectedProduct() {
        const Catalog::Product* selected = SelectedProduct();
        if (busy || selected == nullptr || !Catalog::IsForHostVersion(*selected, HostVersion))
            return false;
        busy = true;
        const Catalog::Product product = *selected;
        SetStatus("Preparando " + ProductDisplayName(product) + "...");
        Log::BeginCommandLog("catalogo online");
        Log::Report("Catalogo online: catalogo " + base);
        std::string message;
        bool result = FinishInstall(product, message);
        // The installed hash is refreshed whether or not the install succeeded: a block written
        // before a later failure still shows its state, and a missing one is erased.
        if (embeddedFound) {
            std::string hash = InstalledBlockHash(embedded, product);
            if (hash.empty())
                installed.erase(product.id);
            else
                installed[product.id] = hash;
        }
        FillProductList();
        SetStatus(message);
        // Reached only without a throw; after a throw Guarded's Interrupted clears `busy`.
        busy = false;
        return result;
    }

    bool FinishInstall(const Catalog::Product& product, std::string& message) {
        std::int32_t type = 5;
        // A part index below 1 means InstallProduct failed, and it has already put the reason in
        // `message`.
        std::int32_t part = InstallProduct(base, product, message, &type);
        if (part < 1)
            return false;
        // If the block is in the project but the tool cannot take it, the message tells the user
        // to pick it from the tool by hand.
        if (GSErrCode error = ActivateToolWithPart(part); error != NoError) {
            Log::CheckApiError("ActivateToolWithPart", error);
            message = "O bloco esta no projeto, mas a ferramenta nao pode ser preparada. Escolha-o na ferramenta "
                      "Lampada.";
            Log::Report(message);
            return false;
        }
        // Missing macros are only logged; the install still counts as successful.
        if (!product.macros.empty())
            Log::Report("Catalogo online: ATENCAO - o bloco chama macros que nao vem no pacote; se ele nao aparecer, "
                        "falta alguma biblioteca.");
        Log::Report("Catalogo online: pronto - clique na planta para inserir.");
        message = "Pronto: clique na planta para inserir " + ProductLabel(product) + ".";
        return true;
    }

    bool LocalCatalogSelected() const {
        return SelectedProduct() != nullptr && !base.empty() && !Catalog::IsHttpAddress(base);
    }

    // After confirmation it deletes the package folder through DeleteCatalogProduct and reloads,
    // because the index file is rewritten. The delete message is set last so it replaces
    // LoadCatalog's summary.
    void DeleteSelectedProduct() {
        if (!LocalCatalogSelected())
            return;
        const Catalog::Product product = *SelectedProduct();
        std::string text = "Excluir \"" + ProductDisplayName(product) +
                           (product.lampada.empty() ? "" : " / " + product.lampada) + "\" do catálogo?";
        std::string detail = "Apaga a pasta pacotes/" + product.id +
                             " da pasta do catálogo e refaz o catalogo.json. Projetos que já usam o bloco continuam "
                             "com ele. Para tirar do catálogo publicado, envie a pasta ao repositório depois.";
        // Any answer but the first button, "Excluir", keeps the product.
        if (DGAlert(-2, "Solvane", Uni(text), Uni(detail), "Excluir", "Manter") != 1)
            return;
        Log::BeginCommandLog("excluir do catalogo");
        std::string message;
        DeleteCatalogProduct(std::filesystem::path(base), product.id, message);
        LoadCatalog();
        SetStatus(message);
    }

    // Installs the product first to get its library-part index, and edits only if that gave one.
    // It then reloads the catalog, which the edit may have changed, and shows the install or edit
    // message last.
    void EditSelectedProduct() {
        if (busy || !LocalCatalogSelected())
            return;
        busy = true;
        const Catalog::Product product = *SelectedProduct();
        Log::BeginCommandLog("editar produto do catalogo");
        std::string message;
        std::int32_t part = InstallProduct(base, product, message, nullptr);
        if (part > 0)
            EditCatalogProduct(std::filesystem::path(base), part, message);
        LoadCatalog();
        SetStatus(message);
        busy = false;
    }

    // Each control is bound to its layout item through the palette, which is constructed first as
    // the base class.
    DG::TextEdit address{*this, AddressItem};
    DG::Button folderButton{*this, FolderItem};
    DG::Button loadButton{*this, LoadItem};
    DG::PopUp manufacturerPopup{*this, ManufacturerItem};
    DG::TextEdit search{*this, SearchItem};
    DG::SingleSelListBox list{*this, ListItem};
    DG::UserItem curve{*this, CurveItem};
    DG::UserItem picture{*this, PictureItem};
    // Keyed by the product's place in the index, like photometries; cleared on every successful
    // load.
    std::map<size_t, Picture> pictures;
    DG::StaticText productText{*this, ProductTextItem};
    DG::StaticText status{*this, StatusItem};
    DG::Button insertButton{*this, InsertItem};
    DG::Button closeButton{*this, CloseItem};
    DG::Button deleteButton{*this, DeleteItem};
    DG::Button editButton{*this, EditItem};
    IO::Location embedded;
    bool embeddedFound = false;
    // Address of the catalog shown; empty until the first successful load. Installing and fetching
    // read their files relative to it.
    std::string base;
    Catalog::CatalogIndex index;
    std::vector<std::string> manufacturers;
    // List row r, counted from 1, shows index.products[rows[r - 1]].
    std::vector<size_t> rows;
    size_t matching = 0; // products that pass the filter, shown or not
    // Installed block hash by product id, filled only for products whose hash is non-empty.
    std::map<std::string, std::string> installed;
    // By the product's place in the index: two products may share an id. Empty when the file could not be used.
    std::map<size_t, std::optional<Photometry::IesPhotometry>> photometries;
    // `filling` mutes selection events during a list rebuild; `busy` blocks a second install or
    // edit.
    bool filling = false;
    bool busy = false;
};

// The single palette, created on first show and destroyed by UnregisterCatalogPalette.
std::unique_ptr<OnlineCatalogPalette> instance;
// Handed to AnswerPaletteMessage together with the instance.
bool hiddenByHost = false;

bool InstanceVisible() {
    return instance && instance->IsVisible();
}

} // namespace

// Codes from CompareBlockHash: 1 means installed, 2 means a different version is installed, and
// any other code gives no text.
std::string ProductStateText(int state) {
    if (state == 1)
        return "no projeto";
    if (state == 2)
        return "atualizar";
    return "";
}

// Example: an empty prefix, 120 products, 8 manufacturers and 3 installed give "120 produto(s) de
// 8 fabricante(s); 3 já no projeto.". The clauses for a date, ignored entries and the index limit
// are added only when present.
std::string LoadedStatusText(const std::string& prefix, const Catalog::CatalogIndex& index, size_t manufacturers,
                             size_t installed) {
    std::string text = prefix + std::to_string(index.products.size()) + " produto(s) de " +
                       std::to_string(manufacturers) + " fabricante(s)";
    if (!index.atualizado.empty())
        text += ", catálogo de " + index.atualizado;
    if (installed > 0)
        text += "; " + std::to_string(installed) + " já no projeto";
    if (index.ignored > 0)
        text += "; " + std::to_string(index.ignored) + " entrada(s) incompleta(s) ignorada(s)";
    if (index.beyondLimit > 0)
        text += "; " + std::to_string(index.beyondLimit) + " produto(s) além dos " +
                std::to_string(Catalog::MaxIndexProducts) + " primeiros não foram lidos";
    return text + ".";
}

// Builds one newline-ended line per fact; optional facts are left out when empty. Example: 1200 lm
// at 10 W adds "Eficácia: 120,0 lm/W". A 2097152-byte block shows as "2,00 MB".
std::string ProductPreviewLines(const Catalog::Product& product, int state) {
    std::string text;
    auto line = [&](const std::string& s) { text += s + "\n"; };
    if (!product.fabricante.empty())
        line("Fabricante: " + product.fabricante);
    if (!product.catalogo.empty())
        line("Código: " + product.catalogo);
    if (!product.descricao.empty())
        line("Descrição: " + product.descricao);
    if (!product.lampada.empty())
        line("Lâmpada: " + product.lampada);
    line(product.ra > 0 ? "Ra (IRC): " + FormatFixedComma(product.ra, 0) : "Ra (IRC): não informado");
    line("Fluxo: " + FormatFixedComma(product.fluxo_lm, 0) +
         " lm   Potência: " + FormatFixedComma(product.potencia_w, 2) + " W");
    // The quotient test leaves out efficacy when the flux is zero or negative.
    if (product.potencia_w > 0 && product.fluxo_lm / product.potencia_w > 0)
        line("Eficácia: " + FormatFixedComma(product.fluxo_lm / product.potencia_w, 1) + " lm/W");
    line("Versão " + std::to_string(product.versao) + (product.atualizado.empty() ? "" : " de " + product.atualizado) +
         ", " + FormatFixedComma(static_cast<double>(product.gsm.bytes) / 1048576.0, 2) + " MB");
    if (state == 1)
        line("Já está no projeto.");
    else if (state == 2)
        line("O projeto tem outra versão: ao escolher, ela é trocada pela do catálogo.");
    if (!product.macros.empty())
        line("Atenção: chama macros que não vêm no pacote.");
    if (!Catalog::IsForHostVersion(product, HostVersion))
        line("Feito no Archicad " + std::to_string(product.archicad) + ": não abre nesta versão.");
    return text;
}

std::int32_t CatalogPaletteReference() {
    return PaletteReference(CatalogPaletteGuid());
}

GSErrCode RegisterCatalogPalette() {
    return HostRegisterModelessWindow(CatalogPaletteReference(), CatalogPaletteCallback, 1015, CatalogPaletteGuid());
}

// The window is unregistered before the instance is destroyed.
void UnregisterCatalogPalette() {
    HostUnregisterModelessWindow(CatalogPaletteReference());
    instance.reset();
}

// The first call builds the palette, which loads its saved catalog. Later calls keep the loaded
// catalog and its caches and only refresh the installed state before showing.
void ShowCatalogPalette() {
    if (!instance) {
        instance = std::make_unique<OnlineCatalogPalette>();
        HostKeepInMemory(true);
    } else {
        instance->RefreshInstalledState();
    }
    instance->Show(DG::Palette::DefaultPosition);
    instance->BringToFront();
}

// Hides when visible; otherwise it shows, creating the palette if needed.
void ToggleCatalogPalette() {
    if (InstanceVisible())
        instance->Hide();
    else
        ShowCatalogPalette();
}

// Any exception from answering a host message is caught here and returned as APIERR_GENERAL. The
// log call is guarded separately, so nothing leaves the callback.
GSErrCode CatalogPaletteCallback(std::int32_t, API_PaletteMessageID message, std::intptr_t parameter) {
    try {
        AnswerPaletteMessage(instance.get(), hiddenByHost, ShowCatalogPalette, message, parameter);
    } catch (...) {
        try {
            Log::Report("Catalogo: erro inesperado na paleta; a mensagem do Archicad foi ignorada.");
        } catch (...) {
            // Nothing more can be said.
        }
        return APIERR_GENERAL;
    }
    return NoError;
}

} // namespace Kandelor::Commands
