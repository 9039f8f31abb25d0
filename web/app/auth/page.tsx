import { PreloadLogo } from "@/components/site/PreloadLogo";

export default function AuthPage() {
  return (
    <main>
      <PreloadLogo />
      Nakhlora AI
    </main>
  );
}
