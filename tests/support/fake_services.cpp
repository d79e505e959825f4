/*
 * Holds one pending answer callback until the test calls it with a path or nullopt, emptying
 * m_answer first so that isOpen() is already false inside it.
 */
#include "support/fake_services.h"

void FakeImagePicker::pickImage(const PickImageRequest& request, QWidget* context,
                                FileAnswer answer)
{
    ++requests;
    lastRequest = request;
    lastContext = context;
    m_answer = std::move(answer);
}

void FakeImagePicker::choose(const QString& path)
{
    auto answer = std::exchange(m_answer, {});
    if (answer)
        answer(path);
}

void FakeImagePicker::cancel()
{
    auto answer = std::exchange(m_answer, {});
    if (answer)
        answer(std::nullopt);
}
