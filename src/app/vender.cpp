#include "app/vender.h"

#include "app/picture_area.h"
#include "services/image_picker.h"
#include "services/registry.h"
#include "toolkit/outlined_field.h"
#include "toolkit/raised_button.h"
#include "toolkit/screen_metrics.h"
#include "toolkit/theme.h"

#include <QPointer>
#include <QScrollArea>
#include <QSpacerItem>
#include <QVBoxLayout>

// The handle on the image-picking service: it asks the registry at each pick, so a service
// replaced since the form opened is never used after its end.
struct PhotoPickerHandle {
    std::shared_ptr<ImagePicker> get() const { return Services::imagePicker(); }
};

// What the form holds while it is shown: the chosen picture, and the handle on the picker.
// One per push; it goes when the screen is popped.
class SellScreenState {
public:
    std::optional<QString> pickedImage;
    PhotoPickerHandle photoPicker;
};

SellScreen::SellScreen(QWidget* parent)
    : Screen(parent)
    , m_state(std::make_unique<SellScreenState>())
{
    QWidget* content = makeScrollingBody();

    m_picture = new PictureArea(content);
    connect(m_picture, &QAbstractButton::clicked, this, &SellScreen::_pickImage);
    connect(m_picture, &PictureArea::fileDropped, this, &SellScreen::choose);

    m_name = new OutlinedField(tr("Nombre del producto"), OutlinedField::Kind::SingleLine, content);
    m_description = new OutlinedField(tr("Descripción"), OutlinedField::Kind::MultiLine, content);
    m_description->setMaxLines(3);
    m_price = new OutlinedField(tr("Precio"), OutlinedField::Kind::SingleLine, content);
    m_price->setLeadingIcon(Icons::Glyph::AttachMoney);
    m_price->setInputMethodHints(Qt::ImhFormattedNumbersOnly);

    // Publishing is not part of this version: the button answers a press and does nothing.
    m_publish =
        new RaisedButton(tr("Publicar Producto"), {Theme::dark, Theme::onDark, 20, 2}, content);

    for (int i = 0; i < 4; ++i)
        m_gaps.append(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Fixed));
    m_column = new QVBoxLayout(content);
    m_column->setSpacing(0);
    m_column->addWidget(m_picture);
    m_column->addItem(m_gaps[0]);
    m_column->addWidget(m_name);
    m_column->addItem(m_gaps[1]);
    m_column->addWidget(m_description);
    m_column->addItem(m_gaps[2]);
    m_column->addWidget(m_price);
    m_column->addItem(m_gaps[3]);
    m_column->addWidget(m_publish, 0, Qt::AlignLeft);
    m_column->addStretch(1);

    setTabOrder(m_picture, m_name);
    setTabOrder(m_name, m_description);
    setTabOrder(m_description, m_price);
    setTabOrder(m_price, m_publish);
    setFocusProxy(m_picture);
}

SellScreen::~SellScreen() = default;

std::optional<Screen::Heading> SellScreen::heading() const
{
    return Heading{tr("Vender Producto"), 16, true};
}

void SellScreen::applyMetrics()
{
    const int inset = qRound(widthPercent(2));
    m_column->setContentsMargins(inset, inset, inset, inset);
    m_picture->setFixedHeight(qRound(heightPercent(20)));
    m_picture->setPlaceholderMetrics(widthPercent(5), heightPercent(1),
                                     Theme::font(scaledTextSize(12)));

    const double fieldText = scaledTextSize(14);
    for (OutlinedField* field : {m_name, m_description, m_price})
        field->setTextSize(fieldText);

    m_publish->setFont(Theme::font(scaledTextSize(16), 500));
    m_publish->setPadding(
        QMarginsF(widthPercent(6), heightPercent(1.5), widthPercent(6), heightPercent(1.5)));

    const double gaps[] = {heightPercent(2), heightPercent(2), heightPercent(2), heightPercent(5)};
    for (int i = 0; i < m_gaps.size(); ++i)
        m_gaps[i]->changeSize(0, qRound(gaps[i]), QSizePolicy::Minimum, QSizePolicy::Fixed);
    m_column->invalidate();
}

std::optional<QString> SellScreen::pickedImage() const
{
    return m_state->pickedImage;
}

void SellScreen::_pickImage()
{
    const std::shared_ptr<ImagePicker> picker = m_state->photoPicker.get();
    if (!picker) {
        qWarning("Cannot pick a picture: the image picking service is not available");
        return;
    }
    // The answer may come after this screen has been popped: then it is dropped.
    QPointer<SellScreen> self(this);
    picker->pickImage(PickImageRequest{}, m_picture, [self](const std::optional<QString>& path) {
        if (self && path)
            self->choose(*path);
    });
}

void SellScreen::choose(const QString& path)
{
    m_state->pickedImage = path;
    m_picture->setPicture(path);
}
