import { MotionRoot } from "@/components/ui/MotionRoot";
import { AuthPage } from "@/components/auth/AuthPage";
import { PreloadLogo } from "@/components/site/PreloadLogo";

export default function Auth() {
  return (
    <MotionRoot>
      <PreloadLogo />
      <AuthPage />
    </MotionRoot>
  );
}
