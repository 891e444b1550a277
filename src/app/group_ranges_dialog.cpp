// The group ranges dialog.
#include "group_ranges_dialog.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

// Only the title, system-menu and close-button hints are set beside the fixed-size one, so the
// frame gets no minimise or maximise buttons.
GroupRangesDialog::GroupRangesDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("FrmIntervals"));
    setWindowTitle(QStringLiteral("Диапазоны стандартного МНК"));
    setFont(QFont(QStringLiteral("Tahoma"), 8));
    setModal(true);

    auto* outer = new QVBoxLayout(this);
    auto* groups = new QHBoxLayout;
    // makeGroup creates its spins through makeSpin and writes them back through the reference
    // parameters. The two calls below therefore set all four spin members before anything else
    // reads them.
    const auto makeGroup = [this, groups](const QString& caption, const char* fromName,
                                          const char* toName, QSpinBox*& from, QSpinBox*& to) {
        auto* box = new QGroupBox(caption, this);
        auto* grid = new QGridLayout(box);
        from = makeSpin(fromName);
        to = makeSpin(toName);
        grid->addWidget(new QLabel(QStringLiteral("от"), box), 0, 0);
        grid->addWidget(from, 0, 1);
        grid->addWidget(new QLabel(QStringLiteral("до"), box), 1, 0);
        grid->addWidget(to, 1, 1);
        groups->addWidget(box);
    };
    // The cold group uses the se1 spins and the hot group the se2 spins. showRanges and takeRanges
    // keep the same pairing.
    makeGroup(QStringLiteral("Холодная группа"), "se1From", "se1To", mSe1From, mSe1To);
    makeGroup(QStringLiteral("Горячая группа"), "se2From", "se2To", mSe2From, mSe2To);
    outer->addLayout(groups);
    mHint = new QLabel(this);
    mHint->setObjectName(QStringLiteral("IntervalsBreakHint"));
    mHint->setToolTip(QStringLiteral(
        "Разбиение с наименьшей суммой квадратов остатков двух прямых по всем кривым"));
    // The hint stays hidden until setHint receives non-empty text.
    mHint->hide();
    outer->addWidget(mHint);

    auto* buttons = new QHBoxLayout;
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("bbOK"));
    // As the default button, OK also answers Enter, and both routes go through takeRanges.
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Отмена"), this);
    cancel->setObjectName(QStringLiteral("bbCancel"));
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    outer->addLayout(buttons);
    // OK is not wired to accept: takeRanges lets the acceptor decide how the dialog closes.
    connect(ok, &QPushButton::clicked, this, &GroupRangesDialog::takeRanges);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // The dialog is never smaller than 248×144. A wider layout makes it bigger, and the user
    // cannot resize it.
    setFixedSize(sizeHint().expandedTo(QSize(248, 144)));
}

void GroupRangesDialog::setHint(const QString& text) {
    mHint->setText(text);
    mHint->setVisible(!text.isEmpty());
    // Showing or hiding the hint changes the size hint. Because the size is fixed, it must be
    // recomputed, or a long hint would be clipped.
    setFixedSize(sizeHint().expandedTo(QSize(248, 144)));
}

QSpinBox* GroupRangesDialog::makeSpin(const char* name) {
    auto* spin = new QSpinBox(this);
    spin->setObjectName(QString::fromLatin1(name));
    // Every spin keeps its value within kGroupSpinMin..kGroupSpinMax.
    spin->setRange(kestrane::kGroupSpinMin, kestrane::kGroupSpinMax);
    return spin;
}

// setValue clamps into the spin range, so a group outside it is shown clamped. takeRanges then
// returns that clamped value.
void GroupRangesDialog::showRanges(kestrane::GroupRange cold, kestrane::GroupRange hot) {
    mSe1From->setValue(cold.From);
    mSe1To->setValue(cold.To);
    mSe2From->setValue(hot.From);
    mSe2To->setValue(hot.To);
}

void GroupRangesDialog::takeRanges() {
    // Text typed but not yet taken by a spin edit counts as its value.
    for (QSpinBox* spin : {mSe1From, mSe1To, mSe2From, mSe2To}) {
        spin->interpretText();
    }
    const kestrane::GroupRange cold{mSe1From->value(), mSe1To->value()};
    const kestrane::GroupRange hot{mSe2From->value(), mSe2To->value()};
    // With no acceptor set, or with an acceptor that returns false, OK still closes the dialog,
    // but as rejected.
    if (mAcceptor && mAcceptor(cold, hot)) {
        accept();
    } else {
        reject();
    }
}
