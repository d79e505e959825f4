#pragma once

#include "toolkit/screen.h"

#include <memory>
#include <optional>

class OutlinedField;
class PictureArea;
class QVBoxLayout;
class QScrollArea;
class RaisedButton;
class SellScreenState;

// The seller's form: a picture area that opens the image picker, the product's name,
// description and price, and "Publicar Producto". Each push starts an empty form.
class SellScreen : public Screen {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SellScreen)

public:
    explicit SellScreen(QWidget* parent = nullptr);
    ~SellScreen() override;

    std::optional<Heading> heading() const override;
    void applyMetrics() override;

    std::optional<QString> pickedImage() const;
    PictureArea* pictureArea() const { return m_picture; }
    OutlinedField* nameField() const { return m_name; }
    OutlinedField* descriptionField() const { return m_description; }
    OutlinedField* priceField() const { return m_price; }
    RaisedButton* publishButton() const { return m_publish; }

private:
    void _pickImage();
    void choose(const QString& path);

    std::unique_ptr<SellScreenState> m_state;
    QVBoxLayout* m_column = nullptr;
    PictureArea* m_picture = nullptr;
    OutlinedField* m_name = nullptr;
    OutlinedField* m_description = nullptr;
    OutlinedField* m_price = nullptr;
    RaisedButton* m_publish = nullptr;
    QList<class QSpacerItem*> m_gaps; // after the picture, name, description, price
};
