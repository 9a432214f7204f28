/*
 * Draws a synthetic book into a PDF with QPainter on a QPdfWriter. It starts with an A5 title page
 * showing the title, author and subtitle, followed by pages of Arabic filler text picked from a
 * fixed list. Each page is numbered at the foot, and the first imagePages pages are laid over a
 * noisy grey image. One generator seeded from Content::seed drives both the images and the
 * sentence choice, so equal Content gives equal pages.
 */
#include "pdfmaker.h"

#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QRandomGenerator>

namespace {

// Filler sentences; body pages draw from them at random, with repeats allowed.
const QStringList kSentences = {
    QStringLiteral("الحمد لله الذي علّم بالقلم، علّم الإنسان ما لم يعلم."),
    QStringLiteral("وهذا كتاب جمعنا فيه مسائل متفرقة من أبواب العلم، ورتبناها على فصول ليسهل الرجوع إليها."),
    QStringLiteral("قال المؤلف: وقد راعيت في هذا المختصر الإيجاز من غير إخلال، والبيان من غير إطالة."),
    QStringLiteral("الفصل الأول في بيان معنى العلم وفضله، وما ينبغي لطالبه من الأدب."),
    QStringLiteral("واعلم أن القراءة المتأنية خير من الكثرة مع العجلة، وأن المراجعة تثبت المحفوظ."),
    QStringLiteral("وفي هذا الباب مسائل: الأولى في التعريف، والثانية في الأقسام، والثالثة في الأحكام."),
    QStringLiteral("ومن فوائد هذا الكتاب أنه يجمع أقوال أهل العلم مع عزوها إلى مصادرها."),
    QStringLiteral("وقد قسمت الكتاب إلى مقدمة وأبواب وخاتمة، وذكرت في آخره فهرسًا للموضوعات."),
};

// A grey, grainy page image; every page gets a different one, so none is shared in the file.
QImage scanImage(QRandomGenerator &random)
{
    QImage image(1240, 1754, QImage::Format_Grayscale8);
    for (int y = 0; y < image.height(); ++y) {
        uchar *line = image.scanLine(y);
        // Each 32-bit random draw fills four pixels, one byte each. The bounds checks cover widths
        // that are not a multiple of four.
        for (int x = 0; x < image.width(); x += 4) {
            const quint32 bits = random.generate();
            line[x] = uchar(200 + (bits & 0x3F));
            if (x + 1 < image.width()) line[x + 1] = uchar(200 + ((bits >> 8) & 0x3F));
            if (x + 2 < image.width()) line[x + 2] = uchar(200 + ((bits >> 16) & 0x3F));
            if (x + 3 < image.width()) line[x + 3] = uchar(200 + ((bits >> 24) & 0x3F));
        }
    }
    return image;
}

} // namespace

bool PdfMaker::write(const QString &path, const Content &content, QString *error)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QPageSize::A5));
    // At 150 dots per inch the viewport is measured in those dots, so the 70-unit margins below
    // are about 12 mm.
    writer.setResolution(150);
    writer.setTitle(content.title);
    writer.setCreator(QStringLiteral("qalmor-server"));
    QPainter painter;
    if (!painter.begin(&writer)) {
        if (error)
            *error = QStringLiteral("cannot write %1").arg(path);
        return false;
    }
    painter.setLayoutDirection(Qt::RightToLeft);
    QRandomGenerator random(content.seed);
    const QRect page = painter.viewport();
    // Leaves more room at the bottom than at the other sides, for the page-number line.
    const QRect body = page.adjusted(70, 70, -70, -90);
    QFont titleFont(QStringLiteral("Noto Naskh Arabic"), 20, QFont::Bold);
    QFont textFont(QStringLiteral("Noto Naskh Arabic"), 11);
    QFont smallFont(QStringLiteral("Noto Naskh Arabic"), 9);
    // A page count of zero or below still yields a title page.
    const int pages = qMax(1, content.pages);
    for (int i = 0; i < pages; ++i) {
        if (i > 0)
            writer.newPage();
        // The image consumes random numbers before the text does, so changing imagePages also
        // changes which sentences later pages get.
        if (i < content.imagePages)
            painter.drawImage(page, scanImage(random));
        painter.setPen(Qt::black);
        if (i == 0) {
            painter.setFont(titleFont);
            painter.drawText(body.adjusted(0, body.height() / 5, 0, 0), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap,
                             content.title);
            painter.setFont(textFont);
            painter.drawText(body.adjusted(0, body.height() / 2, 0, 0), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap,
                             content.author + QLatin1Char('\n') + content.subtitle);
        } else {
            painter.setFont(textFont);
            QString text;
            for (int p = 0; p < 9; ++p)
                text += kSentences.at(int(random.bounded(kSentences.size()))) + QLatin1Char(' ');
            painter.drawText(body, Qt::AlignRight | Qt::AlignTop | Qt::TextWordWrap, text);
        }
        painter.setFont(smallFont);
        painter.drawText(page.adjusted(0, 0, 0, -30), Qt::AlignHCenter | Qt::AlignBottom,
                         QStringLiteral("صفحة %1 من %2").arg(i + 1).arg(pages));
    }
    // Ending the painter completes the file; a failure here leaves the PDF unfinished.
    if (!painter.end()) {
        if (error)
            *error = QStringLiteral("cannot finish %1").arg(path);
        return false;
    }
    return true;
}
