/*
 * Gives PrivateCluster::locate checkouts built inside a temporary folder and checks the folder and
 * the note it returns. One helper closes the parent of the checkout to other accounts, the other
 * leaves it open, and the expected answer follows from that. KORVA_VAR belongs to the whole
 * process and would outweigh both, so it is cleared before each test.
 */
#include "db/private_cluster.h"
#include "test_registry.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>
#include <sys/stat.h>
#include <unistd.h>

using korva::db::ClusterError;
using korva::db::PrivateCluster;

// Where the private cluster of a checkout goes: var/ of the checkout when the server's account
// reaches it, otherwise a folder of that checkout's own under /var/tmp; KORVA_VAR overrides.
class PrivateClusterLocationTest : public QObject {
    Q_OBJECT
    QTemporaryDir m_tmp;
    QByteArray m_korvaVar;
    // Folders made outside m_tmp, whose destructor does not reach them; cleanup removes them.
    QStringList m_fallbacks;

    // A checkout inside a folder only its owner may enter, as /root is.
    QString checkoutInPrivateFolder(const QString& name)
    {
        const QString folder = m_tmp.filePath("private-" + name);
        QDir().mkpath(folder + "/checkout");
        // Closing the parent is enough: the checkout keeps its own mode, but another ordinary
        // account cannot pass through to it.
        chmod(QFile::encodeName(folder).constData(), 0700);
        return folder + "/checkout";
    }

    QString openCheckout(const QString& name)
    {
        const QString checkout = m_tmp.filePath("open-" + name + "/checkout");
        QDir().mkpath(checkout);
        return checkout;
    }

    void requireRoot()
    {
        if (geteuid() != 0)
            QSKIP("only root runs the server under another account");
    }

private Q_SLOTS:
    void initTestCase()
    {
        // QTemporaryDir makes its folder for the owner alone, which would put the open checkouts
        // out of reach as well.
        chmod(QFile::encodeName(m_tmp.path()).constData(), 0755);
        m_korvaVar = qgetenv("KORVA_VAR");
    }
    void init() { qunsetenv("KORVA_VAR"); }
    void cleanup()
    {
        qputenv("KORVA_VAR", m_korvaVar);
        for (const QString& folder : std::as_const(m_fallbacks))
            QDir(folder).removeRecursively();
        m_fallbacks.clear();
    }

    void korva_var_wins()
    {
        qputenv("KORVA_VAR", "/srv/korva-var");
        const PrivateCluster::Location location = PrivateCluster::locate(checkoutInPrivateFolder("env"));
        QCOMPARE(location.folder, QString("/srv/korva-var"));
        QVERIFY(location.note.isEmpty());
    }

    void a_reachable_checkout_keeps_its_var()
    {
        const QString checkout = openCheckout("plain");
        const PrivateCluster::Location location = PrivateCluster::locate(checkout);
        QCOMPARE(location.folder, checkout + "/var");
        QVERIFY(location.note.isEmpty());
    }

    void a_private_checkout_gets_a_reachable_folder_of_its_own()
    {
        requireRoot();
        const QString first = checkoutInPrivateFolder("first");
        const PrivateCluster::Location location = PrivateCluster::locate(first);
        QVERIFY2(location.folder.startsWith("/var/tmp/korva-"), qPrintable(location.folder));
        QVERIFY2(location.note.contains(first + "/var") && location.note.contains(location.folder)
                     && location.note.contains("KORVA_VAR"),
                 qPrintable(location.note));
        // The folder depends on the checkout: the same one gives the same answer again, another
        // one a different folder.
        QCOMPARE(PrivateCluster::locate(first).folder, location.folder);
        QVERIFY(PrivateCluster::locate(checkoutInPrivateFolder("second")).folder != location.folder);
    }

    void a_fallback_folder_made_by_another_account_is_refused()
    {
        requireRoot();
        const QString checkout = checkoutInPrivateFolder("taken");
        const QString fallback = PrivateCluster::locate(checkout).folder;
        // Noted before the folder exists, so cleanup removes it even when a check below fails.
        m_fallbacks << fallback;
        QVERIFY(QDir().mkpath(fallback));
        QCOMPARE(chown(QFile::encodeName(fallback).constData(), 65534, 65534), 0);
        // The path is the one locate gave a moment ago; what changed is that it now exists and
        // belongs to another account.
        QVERIFY_THROWS_EXCEPTION(ClusterError, PrivateCluster::locate(checkout));
    }
};

KORVA_TEST(PrivateClusterLocationTest)
#include "private_cluster_location_test.moc"
