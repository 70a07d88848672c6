// kvtool download over a kvgen disk of encoded recordings: what it prints, and packages that
// libavformat opens and libavcodec decodes frame by frame.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QtTest>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace {

constexpr int kWaitMs = 120000;

struct Decoded
{
    bool opened = false;
    int width = 0;
    int height = 0;
    int frames = 0;
};

// Opens a package as a media file and decodes every video frame in it.
Decoded decodePackage(const QString& path)
{
    Decoded result;
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, QFile::encodeName(path).constData(), nullptr, nullptr) < 0)
        return result;
    AVCodecContext* codec = nullptr;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    const int stream = avformat_find_stream_info(format, nullptr) >= 0
                           ? av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0)
                           : -1;
    const AVCodec* decoder =
        stream >= 0 ? avcodec_find_decoder(format->streams[stream]->codecpar->codec_id) : nullptr;
    if (decoder && (codec = avcodec_alloc_context3(decoder)) &&
        avcodec_parameters_to_context(codec, format->streams[stream]->codecpar) >= 0 &&
        avcodec_open2(codec, decoder, nullptr) >= 0) {
        result.opened = codec->codec_id == AV_CODEC_ID_H264;
        auto drain = [&] {
            while (avcodec_receive_frame(codec, frame) >= 0) {
                ++result.frames;
                result.width = frame->width;
                result.height = frame->height;
            }
        };
        while (av_read_frame(format, packet) >= 0) {
            if (packet->stream_index == stream && avcodec_send_packet(codec, packet) >= 0)
                drain();
            av_packet_unref(packet);
        }
        avcodec_send_packet(codec, nullptr);
        drain();
    }
    avcodec_free_context(&codec);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avformat_close_input(&format);
    return result;
}

} // namespace

class TestDownloadTool : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void downloadDecodes_data();
    void downloadDecodes();
    void badOptions();

private:
    QProcess* kvtool(const QStringList& args);

    QTemporaryDir m_dir;
    QProcessEnvironment m_env;
};

void TestDownloadTool::initTestCase()
{
#if !defined(KVGEN_PATH) || !defined(KVTOOL_PATH)
    QSKIP("kvgen and kvtool are not part of the build");
#else
    QVERIFY(m_dir.isValid());
    const QString image = m_dir.filePath("disk.img");
    QProcess kvgen;
    kvgen.start(KVGEN_PATH, {"disk", "--out", image, "--payload", "h264", "--size", "320x240", "--rec",
                             "1,20190102100000,20190102100004", "--rec", "1,20190102100010,20190102100014"});
    QVERIFY(kvgen.waitForFinished(kWaitMs));
    QCOMPARE(kvgen.exitCode(), 0);
    QFile table(m_dir.filePath("volumes.txt"));
    QVERIFY(table.open(QIODevice::WriteOnly));
    table.write(QString("disk 0 %1\n").arg(image).toUtf8());
    table.close();
    m_env = QProcessEnvironment::systemEnvironment();
    m_env.insert("KORVANE_VOLUMES", table.fileName());
#endif
}

QProcess* TestDownloadTool::kvtool(const QStringList& args)
{
    auto* process = new QProcess(this);
    process->setProcessEnvironment(m_env);
#ifdef KVTOOL_PATH
    process->start(KVTOOL_PATH, QStringList{"download"} + args);
#endif
    return process;
}

void TestDownloadTool::downloadDecodes_data()
{
    QTest::addColumn<QStringList>("request");
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<QList<int>>("frames"); // decoded frames of each package

    QTest::newRow("by file") << QStringList{"--by-file", "all"}
                             << QStringList{"4\t-1\t2", "0\t-1\t2", "5\t0\t2",
                                            "4\t0\t2",  "5\t1\t2",  "2\t1\t0"}
                             << QList<int>{50, 50};
    // From 10:00:02 to 10:00:11: the first record's last three seconds, the second's first two.
    QTest::newRow("by time") << QStringList{"--by-time", "2019-01-02 10:00:02", "2019-01-02 10:00:11"}
                             << QStringList{"0\t-1\t2", "5\t0\t2", "5\t1\t2", "2\t1\t0"}
                             << QList<int>{30, 20};
}

void TestDownloadTool::downloadDecodes()
{
    QFETCH(QStringList, request);
    QFETCH(QStringList, events);
    QFETCH(QList<int>, frames);
    const QString save = m_dir.filePath(QTest::currentDataTag());
    QProcess* process = kvtool(QStringList{"--disk", "\\\\.\\PHYSICALDRIVE0", "--channel", "0", "--from",
                                           "2019-01-02 00:00:00", "--to", "2019-01-02 23:59:59", "--save",
                                           save, "--package-code", "0"} +
                               request);
    QVERIFY(process->waitForFinished(kWaitMs));
    const QString output = QString::fromUtf8(process->readAllStandardOutput());
    QVERIFY2(process->exitCode() == 0, qPrintable(output + process->readAllStandardError()));

    QStringList printedEvents;
    QStringList packages;
    QString lastProgress;
    for (const QString& line : output.split('\n', Qt::SkipEmptyParts)) {
        if (line.startsWith("event\t"))
            printedEvents << line.mid(6);
        else if (line.startsWith("file\t") && !packages.contains(line.mid(5)))
            packages << line.mid(5);
        else if (line.startsWith("progress\t"))
            lastProgress = line.mid(9);
    }
    QCOMPARE(printedEvents, events);
    QCOMPARE(lastProgress, QString("100"));
    QCOMPARE(packages.size(), frames.size());
    for (int i = 0; i < packages.size(); ++i) {
        QVERIFY2(packages[i].startsWith(save + "/20190102/Download/channel1_"), qPrintable(packages[i]));
        const Decoded decoded = decodePackage(packages[i]);
        QVERIFY2(decoded.opened, qPrintable(packages[i]));
        QCOMPARE(decoded.width, 320);
        QCOMPARE(decoded.height, 240);
        QCOMPARE(decoded.frames, frames[i]);
    }
}

void TestDownloadTool::badOptions()
{
    QProcess* missingSave =
        kvtool({"--disk", "\\\\.\\PHYSICALDRIVE0", "--channel", "0", "--from", "2019-01-02 00:00:00", "--to",
                "2019-01-02 23:59:59", "--by-file", "all"});
    QVERIFY(missingSave->waitForFinished(kWaitMs));
    QCOMPARE(missingSave->exitCode(), 2);
    QProcess* noChannel =
        kvtool({"--disk", "\\\\.\\PHYSICALDRIVE0", "--channel", "5", "--from", "2019-01-02 00:00:00", "--to",
                "2019-01-02 23:59:59", "--by-file", "all", "--save", m_dir.filePath("x")});
    QVERIFY(noChannel->waitForFinished(kWaitMs));
    QCOMPARE(noChannel->exitCode(), 1);
}

QTEST_GUILESS_MAIN(TestDownloadTool)
#include "tst_download_tool.moc"
