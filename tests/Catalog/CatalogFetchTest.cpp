/*
 * Tests fetching the catalog index and package files, both from a loopback web server and from a
 * local folder catalog. Each file must match the catalog's listed size and SHA-256 before it is
 * returned or written to a cache folder kept per catalog address. Entry builds a listing that
 * matches given bytes exactly, IndexText builds a one-product index, and FilesBelow lists the
 * cache so tests can assert what was cached. Tests use the fixture's folder_ and Authority(), and
 * reset the server to show later fetches being served from the cache.
 */
#include "Catalog/CatalogFetch.hpp"
#include "Catalog/CatalogAddress.hpp"
#include "Catalog/Sha256.hpp"

#include "CatalogTestFixture.hpp"

#include <gtest/gtest.h>

#include <fstream>

using namespace Kandelor;
using TestSupport::LoopbackServer;

namespace {

using CatalogFetch = TestSupport::CatalogTest;

// Size and digest come from the bytes themselves, so the entry matches them exactly; tests then
// alter one field to make it disagree.
Catalog::PackageFile Entry(const std::string& caminho, const std::string& bytes) {
    return {caminho, static_cast<std::int64_t>(bytes.size()), Sha256Hex(bytes)};
}

// Serialized as the server would hand it out; only the product's gsm entry varies between tests.
std::string IndexText(const Catalog::PackageFile& gsm) {
    Catalog::Product p;
    p.id = "lumi-co/spot";
    p.fabricante = "Lumi Co";
    p.gsm = gsm;
    return Json::Serialize(Catalog::WriteCatalogIndex({p}, "2026-12-12"));
}

// Every regular file below a folder, as paths relative to it.
std::vector<std::string> FilesBelow(const std::filesystem::path& folder) {
    std::vector<std::string> files;
    // A folder that was never created yields an empty list rather than an iterator error, so
    // "nothing cached" can be asserted before any cache exists.
    if (!std::filesystem::exists(folder))
        return files;
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder))
        if (e.is_regular_file())
            files.push_back(std::filesystem::relative(e.path(), folder).string());
    // Sorted so comparisons with expected vectors do not depend on directory iteration order.
    std::sort(files.begin(), files.end());
    return files;
}

} // namespace

// Fetches once online and checks where the copy landed: under cache/Solvane/catalogo, in a folder
// named by the first 16 hex characters of the normalized address's SHA-256, with only the owner's
// permission bits set; then fetches again with no server.
TEST_F(CatalogFetch, PackageFileIsCheckedCachedAndReusedOffline) {
    const std::string block = "bloco " + std::string(3000, 'b');
    const std::string path = "pacotes/lumi-co/spot/spot.gsm";
    auto server = std::make_unique<LoopbackServer>(&Authority());
    server->Serve("/cat/" + path, 200, block);
    const std::string base = Catalog::NormalizeCatalogAddress(server->Url("/cat"));

    Commands::FetchResult first = Commands::FetchPackageFile(base, Entry(path, block));
    ASSERT_TRUE(first.ok) << first.error;
    EXPECT_EQ(first.data, block);
    const auto cache = Commands::CatalogCacheFolder(base);
    EXPECT_EQ(cache.parent_path(), folder_ / "cache/Solvane/catalogo");
    // Naming the folder by a digest of the address gives distinct catalog addresses separate
    // caches.
    EXPECT_EQ(cache.filename().string(), Sha256Hex(base).substr(0, 16));
    EXPECT_EQ(FilesBelow(cache), std::vector<std::string>{path});
    // Masking with perms::all leaves only the nine rwx bits, so group and others must have none.
    EXPECT_EQ(std::filesystem::status(cache).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all);

    server.reset(); // offline: the cached copy whose digest matches needs no network
    Commands::FetchResult again = Commands::FetchPackageFile(base, Entry(path, block));
    EXPECT_TRUE(again.ok) << again.error;
    EXPECT_EQ(again.data, block);
}

// Each case must fail with its exact message and no data; afterwards the whole cache tree holds
// only the one file fetched with the uppercase digest, so none of the refusals left anything
// behind.
TEST_F(CatalogFetch, ChecksRefuseBeforeAnythingIsCached) {
    const std::string block = "bloco original";
    LoopbackServer server(&Authority());
    server.Serve("/pacotes/a/b/trocado.gsm", 200, "bloco trocado!");
    server.Serve("/pacotes/a/b/curto.gsm", 200, block);
    const std::string base = server.Url("/");
    struct Case {
        Catalog::PackageFile file;
        std::string error;
    };
    // Both served bodies are 14 bytes. "trocado" matches the listed size but not the digest.
    // "curto" is listed as 1200 bytes, so the size message reports both numbers. An empty digest
    // is refused, an empty path means the file is not listed, and "..", or a path starting with
    // "/", is refused before any request.
    const Case cases[] = {
        {{"pacotes/a/b/trocado.gsm", 14, Sha256Hex(block)},
         "pacotes/a/b/trocado.gsm nao confere com o catalogo (SHA-256 diferente): o arquivo foi trocado sem "
         "reexportar o catalogo"},
        {{"pacotes/a/b/curto.gsm", 1200, Sha256Hex(block)},
         "pacotes/a/b/curto.gsm veio com 14 bytes, o catalogo diz 1200 (download incompleto, ou o catalogo nao foi "
         "atualizado junto)"},
        {{"pacotes/a/b/curto.gsm", 14, ""},
         "pacotes/a/b/curto.gsm sem SHA-256 no catalogo: arquivo nao verificado, recusado"},
        {{"", 0, ""}, "o catalogo nao lista este arquivo"},
        {{"pacotes/../../fora.gsm", 14, Sha256Hex(block)},
         "pacotes/../../fora.gsm recusado: o caminho sai da pasta do pacote"},
        {{"/etc/passwd", 14, Sha256Hex(block)}, "/etc/passwd recusado: o caminho sai da pasta do pacote"},
    };
    for (const auto& c : cases) {
        Commands::FetchResult r = Commands::FetchPackageFile(base, c.file);
        EXPECT_FALSE(r.ok) << c.file.caminho;
        EXPECT_EQ(r.error, c.error);
        EXPECT_TRUE(r.data.empty());
    }
    // Digests written in capitals still match.
    Catalog::PackageFile upper = {"pacotes/a/b/curto.gsm", 14, Sha256Hex(block)};
    // Uppercasing the hex digest; the fetch below succeeding shows that digests are compared
    // regardless of case.
    for (char& c : upper.sha256)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_TRUE(Commands::FetchPackageFile(base, upper).ok);
    // The cache path is the address's relative cache folder joined with the package path.
    EXPECT_EQ(FilesBelow(folder_ / "cache"),
              std::vector<std::string>{(Commands::CatalogCacheRelative(base) / "pacotes/a/b/curto.gsm").string()});
}

// A listed digest that differs from the file's only in its last character: refused online, from a folder catalog
// and from the cache, and nothing is cached.
TEST_F(CatalogFetch, DigestDifferingOnlyInItsLastCharacterIsRefused) {
    const std::string block = "bloco " + std::string(100, 'c');
    const std::string path = "pacotes/lumi-co/spot/spot.gsm";
    Catalog::PackageFile listed = Entry(path, block);
    // Swapping the last character between '0' and '1' always changes it, whatever it was.
    listed.sha256.back() = listed.sha256.back() == '0' ? '1' : '0';
    const std::string refused =
        path + " nao confere com o catalogo (SHA-256 diferente): o arquivo foi trocado sem reexportar o catalogo";

    auto server = std::make_unique<LoopbackServer>(&Authority());
    server->Serve("/" + path, 200, block);
    const auto root = folder_ / "catalogo";
    std::filesystem::create_directories(root / "pacotes/lumi-co/spot");
    // The same bytes are served over the web and placed in a folder catalog, so one altered
    // listing is checked on both routes.
    std::ofstream(root / path, std::ios::binary) << block;
    for (const std::string& base : {server->Url("/"), root.string()}) {
        Commands::FetchResult r = Commands::FetchPackageFile(base, listed);
        EXPECT_FALSE(r.ok) << base;
        EXPECT_EQ(r.error, refused) << base;
        EXPECT_TRUE(r.data.empty()) << base;
        // A refused file must not be cached under either address.
        EXPECT_TRUE(FilesBelow(Commands::CatalogCacheFolder(base)).empty()) << base;
    }

    // A copy cached under the right digest is not taken for the altered one, online or not.
    const std::string base = server->Url("/");
    // Caches the genuine file first so the next two fetches can only be served from that copy.
    ASSERT_TRUE(Commands::FetchPackageFile(base, Entry(path, block)).ok);
    server.reset();
    // The cached copy matches the real digest, not the altered one, so it is refused even though
    // it is present.
    EXPECT_FALSE(Commands::FetchPackageFile(base, listed).ok);
    EXPECT_TRUE(Commands::FetchPackageFile(base, Entry(path, block)).ok);
}

// The index loads online, an index that does not parse is reported but never saved, the saved copy
// is shown with a notice when offline, and an address with no cached copy reports that it was not
// reached.
TEST_F(CatalogFetch, IndexLoadsOnlineThenFromTheCache) {
    const std::string block = "b";
    auto server = std::make_unique<LoopbackServer>(&Authority());
    server->Serve("/catalogo.json", 200, IndexText(Entry("pacotes/lumi-co/spot/spot.gsm", block)));
    const std::string base = server->Url("/");

    Commands::IndexLoad online = Commands::LoadCatalogIndex(base);
    ASSERT_TRUE(online.reached);
    EXPECT_FALSE(online.fromCache);
    ASSERT_TRUE(online.index.ok);
    EXPECT_EQ(online.index.products.size(), 1u);

    // An index that does not parse never replaces the saved one.
    server->Serve("/catalogo.json", 200, "{quebrado");
    Commands::IndexLoad broken = Commands::LoadCatalogIndex(base);
    EXPECT_TRUE(broken.reached);
    EXPECT_FALSE(broken.index.ok);
    // rfind with position 0 checks that the error starts with the prefix.
    EXPECT_EQ(broken.index.error.rfind("catalogo.json invalido: ", 0), 0u);

    server.reset();
    // The offline result still has the one product, so the saved copy is the valid first index and
    // not the broken text.
    Commands::IndexLoad offline = Commands::LoadCatalogIndex(base);
    ASSERT_TRUE(offline.reached);
    EXPECT_TRUE(offline.fromCache);
    EXPECT_EQ(offline.prefix,
              "Sem acesso ao catálogo (nao foi possivel conectar ao servidor): mostrando a cópia salva. ");
    ASSERT_TRUE(offline.index.ok);
    EXPECT_EQ(offline.index.products.size(), 1u);

    // This address was never fetched, so there is no cached copy to fall back on when the
    // connection fails.
    Commands::IndexLoad never = Commands::LoadCatalogIndex("https://127.0.0.1:1/outro/");
    EXPECT_FALSE(never.reached);
    EXPECT_EQ(never.fetchError, "nao foi possivel conectar ao servidor");
}

TEST_F(CatalogFetch, FolderCatalogStaysInsideItsFolder) {
    const auto root = folder_ / "catalogo";
    std::filesystem::create_directories(root / "pacotes/a/b");
    std::ofstream(root / "pacotes/a/b/b.gsm") << "bloco";
    std::ofstream(folder_ / "segredo.gsm") << "fora";
    // The link lives inside the catalog folder, but its target lies outside it.
    std::filesystem::create_symlink(folder_ / "segredo.gsm", root / "pacotes/a/b/link.gsm");
    std::ofstream(root / "catalogo.json") << IndexText(Entry("pacotes/a/b/b.gsm", "bloco"));
    // Normalizing the path of catalogo.json gives the folder that holds it.
    const std::string base = Catalog::NormalizeCatalogAddress((root / "catalogo.json").string());
    EXPECT_EQ(base, root.string());

    Commands::IndexLoad load = Commands::LoadCatalogIndex(base);
    ASSERT_TRUE(load.index.ok);
    EXPECT_TRUE(Commands::FetchPackageFile(base, Entry("pacotes/a/b/b.gsm", "bloco")).ok);
    Commands::FetchResult link = Commands::FetchPackageFile(base, Entry("pacotes/a/b/link.gsm", "fora"));
    EXPECT_FALSE(link.ok);
    // The link is reported as absent under its own path; its target is neither named nor read.
    EXPECT_EQ(link.error, "arquivo nao encontrado: " + (root / "pacotes/a/b/link.gsm").string());
    // The folder catalog is cached like a web one.
    EXPECT_EQ(FilesBelow(Commands::CatalogCacheFolder(base)),
              (std::vector<std::string>{"catalogo.json", "pacotes/a/b/b.gsm"}));
}
