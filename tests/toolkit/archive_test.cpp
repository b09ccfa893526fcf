// Where the skin archive is read from: only a regular file at its name. A
// link there is not followed, and a named pipe is refused without waiting
// for a writer.
#include "pipe_watch.h"
#include "skin_archive.h"
#include "skin_fixture.h"

#include <QtTest>
#include <sys/stat.h>
#include <unistd.h>

class ArchiveTest : public QObject {
    Q_OBJECT

private slots:
    void onlyARegularFileIsRead() {
        SkinFixture skin;
        skin.Add("duilib.xml", "<Window/>");
        skin.Install();
        const QByteArray archive = (skin.Folder() + "/skin.zip").toLocal8Bit();
        const QByteArray at = (skin.Folder() + "/qmx2.dat").toLocal8Bit();
        SetResourceZip("qmx2.dat");
        QByteArray data;

        QVERIFY(QFile::copy(QString::fromLocal8Bit(archive), QString::fromLocal8Bit(at)));
        QVERIFY(ReadSkinFile("duilib.xml", data));
        QCOMPARE(data, QByteArray("<Window/>"));
        QCOMPARE(unlink(at.constData()), 0);

        QCOMPARE(symlink(archive.constData(), at.constData()), 0);
        QVERIFY(!ReadSkinFile("duilib.xml", data));
        QVERIFY(data.isEmpty());
        QCOMPARE(unlink(at.constData()), 0);

        QCOMPARE(mkdir(at.constData(), 0700), 0);
        QVERIFY(!ReadSkinFile("duilib.xml", data));
        QCOMPARE(rmdir(at.constData()), 0);

        QCOMPARE(mkfifo(at.constData(), 0600), 0);
        PipeWatch watch(at.toStdString(), 20);
        QVERIFY(!ReadSkinFile("duilib.xml", data));
        QVERIFY2(!watch.Stop(), "the read waited on the pipe");
    }
};

QTEST_GUILESS_MAIN(ArchiveTest)
#include "archive_test.moc"
