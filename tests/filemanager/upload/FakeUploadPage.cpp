#include "FakeUploadPage.h"

UploadPage::Quota FakeUploadPage::getQuota() const
{
    if (onQuotaRead)
        onQuotaRead();
    return quota;
}

std::string FakeUploadPage::getProjectRole (const std::string& projectId) const
{
    const auto it = projectRoles.find (projectId);
    return it == projectRoles.end() ? std::string() : it->second;
}

void FakeUploadPage::setProgress (double fraction)
{
    progressVisible = true;
    progress.push_back (fraction);
    if (onProgress)
        onProgress (fraction);
}

void FakeUploadPage::ask (const Question& question, std::function<void (int)> answerWith)
{
    questions.push_back (question);
    const auto choice = answer (question);
    juce::MessageManager::callAsync ([answerWith = std::move (answerWith), choice] { answerWith (choice); });
}
