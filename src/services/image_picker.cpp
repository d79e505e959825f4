#include "services/image_picker.h"

#include <QFileInfo>

QString ImagePicker::filterLabel()
{
    return QStringLiteral("Images");
}

const QStringList& ImagePicker::extensions()
{
    static const QStringList list = {
        QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"),
        QStringLiteral("bmp"), QStringLiteral("webp"), QStringLiteral("gif"),
        QStringLiteral("tif"), QStringLiteral("tiff"), QStringLiteral("apng"),
    };
    return list;
}

bool ImagePicker::hasImageExtension(const QString& path)
{
    return extensions().contains(QFileInfo(path).suffix().toLower());
}

DesktopImagePicker::DesktopImagePicker(std::shared_ptr<FileSelector> files)
    : m_files(std::move(files))
{
}

void DesktopImagePicker::pickImage(const PickImageRequest&, QWidget* context, FileAnswer answer)
{
    // The desktop has no camera or gallery to choose between and no resizing to offer: the
    // request's other settings keep the file as it is, which is what the dialog gives.
    FileOpenRequest request;
    request.filters.append({filterLabel(), extensions()});
    m_files->open(request, context, std::move(answer));
}
