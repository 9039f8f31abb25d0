import { AuthPage } from "@/components/auth/AuthPage";
import { PreloadLogo } from "@/components/site/PreloadLogo";

export default function Auth() {
  return (
    <>
      <PreloadLogo />
      <AuthPage />
    </>
  );
}
