#include "TestSettings.h"

const Settings &testSettings()
{
    static const Settings settings{PasswordHash::make(TestPassword1.toStdString()),
                                   PasswordHash::make(TestPassword2.toStdString())};
    return settings;
}
